#pragma once

#include <QString>

class FilePaths;
struct SessionState;

// The log-on file "username.txt": one line, the user name, ":" and the password. It is
// written owner-only and its content is never shown or logged.
class LogOnFile {
  public:
    explicit LogOnFile(const FilePaths& paths) : paths_(paths) {}

    // Takes the file's last line as the credentials line; false when the file is missing,
    // empty or ends with an empty line.
    bool ReadLogOnFile(SessionState& session) const;
    // Replaces the whole content with the one line userName:password.
    bool Write(const QString& userName, const QString& password) const;

  private:
    const FilePaths& paths_;
};
