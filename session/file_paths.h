#pragma once

#include <QString>
#include <QStringList>

class Settings;

// Every file the programs read or write is named here.
class FilePaths {
  public:
    // The server list and the log-on file live in the working folder. Unless another is
    // given, that is the current folder, or the data folder when the current folder is one
    // where the application menu starts programs (see IsSharedStartFolder).
    explicit FilePaths(const Settings& settings, const QString& workingFolder = QString())
        : settings_(settings), workingFolder_(workingFolder) {}

    QString hostsFile() const;
    QString logOnFile() const;
    QString dataFolder() const;
    // Named by the user name; an existing file whose name differs only in letter case is
    // used when there is none under the exact name.
    QString buddyFile(const QString& userName) const;
    QString watcherFile(const QString& userName) const;
    // The user's Favorites folder, whose internet shortcuts fill the Favorites menu.
    QString favoritesFolder() const;
    // Where the sign-up program is looked for: the working folder when the program was
    // started in a folder of its own, then beside this program's executable.
    QStringList signUpProgramCandidates() const;

  private:
    QString workingFolder() const;
    bool startedInSharedFolder() const;
    QString inWorkingFolder(const QString& name) const;

    const Settings& settings_;
    QString workingFolder_;
};

// True for the home folder and the root folder: there application menus, file managers and
// session start-up run programs, and nobody keeps one program's files loose there. A program
// started in either keeps its files in the per-user data folder (created when missing); a
// program started anywhere else keeps them in the folder it was started in.
bool IsSharedStartFolder(const QString& startFolder, const QString& homeFolder);

// A user name as a part of a file name: ordinary names stay as they are, while path
// separators, "..", characters no file system takes and control characters are
// percent-encoded, so the name cannot lead outside its folder.
QString SafeFileNamePart(const QString& userName);
