/*
 * Takes the start of a file, decodes it as UTF-8 and scans it line by line for one key in one
 * section. A file that won't open, a missing section and a missing key all give the same null
 * string.
 */
#include "app/internet_shortcut.h"

#include <QFile>
#include <QStringList>

namespace {
const QString kSection = QStringLiteral("InternetShortcut");
const QString kKey = QStringLiteral("URL");

bool IsSectionHeader(const QString& line) {
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

QString WithoutEnclosingQuotes(const QString& value) {
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''));
    return quoted ? value.mid(1, value.size() - 2) : value;
}

QString ProfileValue(const QString& text, const QString& section, const QString& key) {
    bool inSection = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (IsSectionHeader(line)) {
            inSection =
                line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits the line, so URL="a?b=c" gives a?b=c; a line starting with "="
        // has no key and is skipped.
        if (inSection && equals > 0 &&
            line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return WithoutEnclosingQuotes(line.mid(equals + 1).trimmed());
        }
    }
    return QString();
}
}  // namespace

QString ShortcutUrlIn(const QByteArray& content) {
    QString text = QString::fromUtf8(content);
    // A mark left in front of "[" would hide a section header on the first line.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return ProfileValue(text, kSection, kKey).left(kMaxShortcutUrlLength);
}

QString ReadShortcutUrl(const QString& file) {
    QFile shortcut(file);
    if (!shortcut.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return ShortcutUrlIn(shortcut.read(kMaxShortcutFileBytes));
}
