/*
 * Loads the log-on line from its file into the session and writes a new one, readable by its owner
 * only; a failed read leaves the session unchanged.
 */
#include "session/logon_file.h"

#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/session_state.h"

bool LogOnFile::ReadLogOnFile(SessionState& session) const {
    const auto line = line_file::ReadLastLine(paths_.logOnFile());
    if (!line || line->isEmpty()) {
        return false;
    }
    session.credentialsLine = *line;
    // Only the first colon counts: "ann:p:w" gives the user name "ann".
    const qsizetype colon = line->indexOf(QLatin1Char(':'));
    session.userName = colon < 0 ? QString() : line->left(colon);
    return true;
}

bool LogOnFile::Write(const QString& userName, const QString& password) const {
    return line_file::WriteLines(paths_.logOnFile(), {userName + QLatin1Char(':') + password},
                                 line_file::Access::OwnerOnly);
}
