#pragma once

#include <QString>

class Settings;

// Every file the programs read or write is named here.
class FilePaths {
  public:
    explicit FilePaths(const Settings& settings) : settings_(settings) {}

    // The server list and the log-on file live in the working directory.
    QString hostsFile() const;
    QString logOnFile() const;
    QString dataFolder() const;
    QString buddyFile(const QString& userName) const;
    QString watcherFile(const QString& userName) const;

  private:
    const Settings& settings_;
};

// A user name as a part of a file name: ordinary names stay as they are, while path
// separators, "..", characters no file system takes and control characters are
// percent-encoded, so the name cannot lead outside its folder.
QString SafeFileNamePart(const QString& userName);
