#pragma once

#include <QString>

// The longest address read from an internet shortcut.
inline constexpr qsizetype kMaxShortcutUrlLength = 2047;

// The address of an internet shortcut file: the value of "URL" in its section
// "InternetShortcut", read as the platform's profile files are read (section and key ignore
// case, blanks around the value and one pair of enclosing quotes dropped, the first match
// counts) and cut to kMaxShortcutUrlLength characters. Empty when the file, the section or
// the key is missing. Values keep ";", "#", "," and "\" as they stand.
QString ReadShortcutUrl(const QString& file);
