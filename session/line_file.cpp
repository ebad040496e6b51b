/*
 * Reads and writes small line-based files for the rest of the session code. Both readers go
 * through ReadAllLines, which removes the line ends; both writers build their bytes with Joined.
 * RemoveLinesIgnoringCase is a read followed by a whole rewrite, so it inherits the rules of
 * ReadLines and WriteLines.
 */
#include "session/line_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace line_file {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::optional<QList<QByteArray>> ReadAllLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // "a\r\nb\r\n" splits into "a\r", "b\r" and "". Only that one empty piece after the final LF
    // is dropped, so "a\n\n" still ends with an empty line, and an empty file gives no lines.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (auto& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return lines;
}

bool MakeFolderFor(const QString& path) {
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

QByteArray Joined(const QStringList& lines) {
    QByteArray bytes;
    for (const auto& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

std::optional<QStringList> ReadLines(const QString& path) {
    const auto lines = ReadAllLines(path);
    if (!lines) {
        return std::nullopt;
    }
    QStringList texts;
    for (const auto& line : *lines) {
        if (!line.isEmpty()) {
            texts << QString::fromUtf8(line);
        }
    }
    return texts;
}

std::optional<QByteArray> ReadLastLine(const QString& path) {
    const auto lines = ReadAllLines(path);
    if (!lines) {
        return std::nullopt;
    }
    return lines->isEmpty() ? QByteArray() : lines->last();
}

bool WriteLines(const QString& path, const QStringList& lines, Access access, QString* failure) {
    const auto fail = [failure](const QString& reason) {
        if (failure) {
            *failure = reason;
        }
        return false;
    };
    if (!MakeFolderFor(path)) {
        return fail(QStringLiteral("its folder cannot be created"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }
    // The permissions are narrowed before any content is written, so a password never lies in a
    // file that others can read.
    if (access == Access::OwnerOnly && !file.setPermissions(kOwnerOnly)) {
        // The reason is taken before cancelWriting, which may change the file's error state.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    file.write(Joined(lines));
    // QSaveFile remembers a failed write and makes commit fail, so the write above needs no check
    // of its own; the old file then stays in place.
    if (!file.commit()) {
        return fail(file.errorString());
    }
    // By now the new content has replaced the old, so a failure here does not bring the old
    // content back.
    if (access == Access::OwnerOnly && !QFile::setPermissions(path, kOwnerOnly)) {
        return fail(QStringLiteral("its permissions cannot be set"));
    }
    return true;
}

// A last line without its line end (a hand edit) gets one first, so that it stays whole.
bool AppendLines(const QString& path, const QStringList& lines) {
    if (!MakeFolderFor(path)) {
        return false;
    }
    QFile file(path);
    // Reading is needed to look at the last byte; Append still sends the write to the end,
    // wherever the seek went.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        return false;
    }
    QByteArray bytes = Joined(lines);
    // With "a\r\nb" on disk, appending "c" gives "a\r\nb\r\nc\r\n"; without the added line end it
    // would give the single entry "bc".
    if (file.size() > 0 && file.seek(file.size() - 1) && file.peek(1) != "\n") {
        bytes.prepend("\r\n");
    }
    return file.write(bytes) == bytes.size();
}

bool RemoveLinesIgnoringCase(const QString& path, const QString& text) {
    const auto lines = ReadLines(path);
    if (!lines && QFileInfo::exists(path)) {
        return false;
    }
    // Whole lines are compared: "Ann" removes "ann" but keeps "Anna". Empty lines were already
    // skipped by ReadLines, so the rewrite drops them too.
    QStringList kept;
    for (const auto& line : lines.value_or(QStringList())) {
        if (line.compare(text, Qt::CaseInsensitive) != 0) {
            kept << line;
        }
    }
    return WriteLines(path, kept);
}

bool IsSingleLine(const QString& text) {
    return !text.isEmpty() && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QLatin1Char('\n'));
}

}  // namespace line_file
