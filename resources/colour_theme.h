#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The colours of the information pages' lists and tree and of the dialogs and boxes. The
// classic theme holds the program's own colours; the readable one keeps their hues and
// layout with text that stands out from its background (a contrast of at least 4.5:1).
// Colours left empty are the platform's.
struct ColourTheme {
    QColor listBackground;
    QColor roomsText;
    std::optional<QColor> membersText;
    QColor buddyText;
    std::optional<QColor> selectionBackground;
    std::optional<QColor> selectionText;
    QColor dialogBackground;
    QColor dialogText;
};

inline const QString kReadableThemeName = QStringLiteral("readable");

const ColourTheme& ClassicTheme();
const ColourTheme& ReadableTheme();
// The theme of the Theme setting's value; any value but "readable" is the classic theme.
const ColourTheme& ThemeNamed(const QString& name);

// The application style sheet that gives the dialogs and boxes their colours.
QString DialogStyleSheet(const ColourTheme& theme);
