#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class FilePaths;
struct SessionState;

// The user's buddy file and watcher file: one name a line, named by the user's name in the
// data folder. The user name is read at each use, as it is known only after log-on.
class BuddyFiles {
  public:
    BuddyFiles(const FilePaths& paths, const SessionState& session)
        : paths_(paths), session_(session) {}

    // The non-empty lines in file order; nullopt when the file cannot be read.
    std::optional<QStringList> ReadBuddyFile() const;
    std::optional<QStringList> ReadWatcherFile() const;

    // Appends one name; false when the file cannot be written or the name is not one line.
    bool AppendToBuddyFile(const QString& name) const;
    // Appends one watcher; a name that is not one line, or a file that cannot be written,
    // leaves the file as it was.
    void AddWatcher(const QString& name) const;
    // Rewrites the buddy file, atomically, without the lines equal to the name ignoring
    // case. A file that exists but cannot be read is left untouched.
    void RemoveFromBuddyFile(const QString& name) const;
    // Rewrites the watcher file in the same way; an empty name changes nothing.
    void RemoveWatcher(const QString& name) const;

  private:
    QString buddyFile() const;
    QString watcherFile() const;

    const FilePaths& paths_;
    const SessionState& session_;
};
