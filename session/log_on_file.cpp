/*
 * Moves the log-on line between its file and the session. Reading passes the last line's bytes to
 * SetCredentialsLine, which fills both session fields together; writing replaces the file,
 * readable by its owner only.
 */
#include "session/log_on_file.h"

#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/session_state.h"
#include "session/wire_names.h"

bool LogOnFile::ReadLogOnFile(SessionState& session) const {
    const auto line = line_file::ReadLastLine(paths_.logOnFile());
    if (!line || line->isEmpty()) {
        return false;
    }
    // The session changes only on success; after a false it keeps its earlier credentials.
    SetCredentialsLine(session, *line);
    return true;
}

bool LogOnFile::Write(const QString& userName, const QString& password, QString* failure) const {
    return line_file::WriteLines(paths_.logOnFile(), {userName + QLatin1Char(':') + password},
                                 line_file::Access::OwnerOnly, failure);
}

QString LogOnFile::path() const {
    return paths_.logOnFile();
}

QByteArray CredentialsLine(const QString& userName, const QString& password) {
    return (userName + QLatin1Char(':') + password).toUtf8();
}

void SetCredentialsLine(SessionState& session, const QByteArray& line) {
    session.credentialsLine = line;
    // The first colon splits the line, so "ann:p:w" gives the user "ann" and a password may hold
    // colons. Without a colon the user name is empty, yet the whole line is kept.
    const qsizetype colon = line.indexOf(':');
    session.userName =
        colon < 0 ? QString() : TextFromWire(std::string_view(line.constData(), colon));
}
