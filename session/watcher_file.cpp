/*
 * Filters one name out of a text file by reading its lines, dropping the matches and writing back
 * the rest.
 */
#include "session/watcher_file.h"

#include <QFileInfo>

#include "session/line_file.h"

void RemoveWatcher(const QString& watcherFile, const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    const auto lines = line_file::ReadLines(watcherFile);
    // An unreadable file stops here; a missing one counts as empty.
    if (!lines && QFileInfo::exists(watcherFile)) {
        return;
    }
    QStringList kept;
    for (const auto& line : lines.value_or(QStringList())) {
        if (line.compare(name, Qt::CaseInsensitive) != 0) {
            kept << line;
        }
    }
    line_file::WriteLines(watcherFile, kept);
}
