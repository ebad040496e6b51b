#include "session/buddy_files.h"

#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/session_state.h"

QString BuddyFiles::buddyFile() const {
    return paths_.buddyFile(session_.userName);
}

QString BuddyFiles::watcherFile() const {
    return paths_.watcherFile(session_.userName);
}

std::optional<QStringList> BuddyFiles::ReadBuddyFile() const {
    return line_file::ReadLines(buddyFile());
}

std::optional<QStringList> BuddyFiles::ReadWatcherFile() const {
    return line_file::ReadLines(watcherFile());
}

bool BuddyFiles::AppendToBuddyFile(const QString& name) const {
    return line_file::IsSingleLine(name) && line_file::AppendLines(buddyFile(), {name});
}

void BuddyFiles::AddWatcher(const QString& name) const {
    if (line_file::IsSingleLine(name)) {
        line_file::AppendLines(watcherFile(), {name});
    }
}

void BuddyFiles::RemoveFromBuddyFile(const QString& name) const {
    line_file::RemoveLinesIgnoringCase(buddyFile(), name);
}

void BuddyFiles::RemoveWatcher(const QString& name) const {
    if (!name.isEmpty()) {
        line_file::RemoveLinesIgnoringCase(watcherFile(), name);
    }
}
