#pragma once

#include <QByteArray>
#include <QString>

// The longest address read from an internet shortcut.
inline constexpr qsizetype kMaxShortcutUrlLength = 2047;
// How much of a shortcut file is read: many times what a shortcut holds (a few short keys, an
// address and a base address of kMaxShortcutUrlLength characters of up to three bytes each),
// so that a huge file costs no more than a real one.
inline constexpr qint64 kMaxShortcutFileBytes = 64 << 10;

// The address in the content of an internet shortcut: the value of "URL" in its section
// "InternetShortcut", read as the platform's profile files are read (section and key ignore
// case, blanks around the value and one pair of enclosing quotes dropped, the first match
// counts) and cut to kMaxShortcutUrlLength characters. Empty when the section or the key is
// missing. Values keep ";", "#", "," and "\" as they stand.
QString ShortcutUrlIn(const QByteArray& content);

// The address of an internet shortcut file, from its first kMaxShortcutFileBytes; empty when
// the file cannot be read.
QString ReadShortcutUrl(const QString& file);
