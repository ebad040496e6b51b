/*
 * Holds two fixed colour sets, picks one by the setting's name and turns its dialog colours into
 * style sheet text. Each theme is built on its first use and shared by reference after that.
 */
#include "resources/colour_theme.h"

#include "resources/pane_look.h"

namespace {
// Gives kPaneGreen as "rgb(34, 139, 34)"; the alpha value is dropped.
QString Rgb(const QColor& colour) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}
}  // namespace

const ColourTheme& ClassicTheme() {
    static const ColourTheme kClassic{
        .listBackground = kPaneGreen,
        .roomsText = QColor(60, 20, 220),
        .buddyText = QColor(127, 0, 0),
        .dialogBackground = QColor(205, 171, 222),
        .dialogText = QColor(245, 245, 245),
    };
    return kClassic;
}

const ColourTheme& ReadableTheme() {
    static const ColourTheme kReadable{
        .listBackground = QColor(20, 90, 20),
        .roomsText = QColor(215, 225, 255),
        .membersText = QColor(255, 255, 255),
        .buddyText = QColor(255, 222, 210),
        .selectionBackground = QColor(255, 236, 139),
        .selectionText = QColor(0, 0, 0),
        .dialogBackground = QColor(205, 171, 222),
        .dialogText = QColor(28, 10, 38),
    };
    return kReadable;
}

const ColourTheme& ThemeNamed(const QString& name) {
    // The comparison is case-sensitive, so "Readable" gives the classic theme.
    return name == kReadableThemeName ? ReadableTheme() : ClassicTheme();
}

QString DialogStyleSheet(const ColourTheme& theme) {
    // QMessageBox derives from QDialog, so these selectors reach the message boxes too.
    return QStringLiteral(
               "QDialog { background-color: %1; }"
               "QDialog QLabel, QDialog QCheckBox, QDialog QRadioButton { color: %2; }")
        .arg(Rgb(theme.dialogBackground), Rgb(theme.dialogText));
}
