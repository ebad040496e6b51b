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

std::optional<QString> ReadLastLine(const QString& path) {
    const auto lines = ReadAllLines(path);
    if (!lines) {
        return std::nullopt;
    }
    return lines->isEmpty() ? QString() : QString::fromUtf8(lines->last());
}

bool WriteLines(const QString& path, const QStringList& lines, Access access) {
    if (!MakeFolderFor(path)) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (access == Access::OwnerOnly && !file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return false;
    }
    file.write(Joined(lines));
    if (!file.commit()) {
        return false;
    }
    return access == Access::Normal || QFile::setPermissions(path, kOwnerOnly);
}

bool AppendLines(const QString& path, const QStringList& lines) {
    if (!MakeFolderFor(path)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    const QByteArray bytes = Joined(lines);
    return file.write(bytes) == bytes.size();
}

bool RemoveLinesIgnoringCase(const QString& path, const QString& text) {
    const auto lines = ReadLines(path);
    if (!lines && QFileInfo::exists(path)) {
        return false;
    }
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
