#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The small text files of one entry a line (server list, log-on file, buddy files).
// Lines are read whole, LF or CR LF; empty lines are skipped. Lines are written with CR LF,
// and every rewrite replaces the file atomically.
namespace line_file {

enum class Access { Normal, OwnerOnly };

// The non-empty lines of the file; nullopt when it cannot be opened.
std::optional<QStringList> ReadLines(const QString& path);
// The bytes of the file's last line, empty lines included; nullopt when it cannot be opened.
std::optional<QByteArray> ReadLastLine(const QString& path);
// Replaces the whole content; creates the folder when missing. On failure the reason is
// given when asked for.
bool WriteLines(const QString& path, const QStringList& lines, Access access = Access::Normal,
                QString* failure = nullptr);
// Appends lines at the end, on a line of their own; creates the file and its folder when
// missing.
bool AppendLines(const QString& path, const QStringList& lines);
// Removes every line equal to the text, ignoring case, and rewrites the rest in order. A
// file that exists but cannot be read is left untouched; a missing one is written empty.
bool RemoveLinesIgnoringCase(const QString& path, const QString& text);
// True when the text can stand in a line file as one line: not empty, no CR or LF.
bool IsSingleLine(const QString& text);

}  // namespace line_file
