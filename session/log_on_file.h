#pragma once

#include <QByteArray>
#include <QString>

class FilePaths;
struct SessionState;

// The log-on file "username.txt": one line, the user name, ":" and the password. It is
// written owner-only and its content is never shown or logged.
class LogOnFile {
  public:
    explicit LogOnFile(const FilePaths& paths) : paths_(paths) {}

    // Takes the file's last line, as its bytes stand, as the credentials line; false when
    // the file is missing, empty or ends with an empty line.
    bool ReadLogOnFile(SessionState& session) const;
    // Replaces the whole content with the one line userName:password. On failure the
    // reason is given when asked for.
    bool Write(const QString& userName, const QString& password, QString* failure = nullptr) const;

    QString path() const;

  private:
    const FilePaths& paths_;
};

// The log-on line userName:password as it goes into the file and into LogOn.
QByteArray CredentialsLine(const QString& userName, const QString& password);
// Sets the credentials line and the user name, its text before the first colon.
void SetCredentialsLine(SessionState& session, const QByteArray& line);
