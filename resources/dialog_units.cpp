/*
 * Measures the dialog font once, then scales template units by it in integer arithmetic that
 * rounds to the nearest pixel.
 */
#include "resources/dialog_units.h"

#include <QFontMetrics>

namespace {
const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

DialogUnits::DialogUnits(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    // The alphabet has 52 letters; dividing by 26 and then halving with 1 added rounds the
    // average: 338 pixels give 13, then 7.
    averageCharWidth_ = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
    charHeight_ = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const {
    // Adding half the divisor rounds: 7 units at width 6 are 42 quarters, giving 11 pixels.
    return (units * averageCharWidth_ + 2) / 4;
}
int DialogUnits::ToPixelsY(int units) const {
    return (units * charHeight_ + 4) / 8;
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

QSize DialogUnits::ToPixels(int width, int height) const {
    return QSize(ToPixelsX(width), ToPixelsY(height));
}

QFont DialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
