/*
 * Paints a caption band as high as the painter's current font needs, and leaves the painter's pen
 * changed.
 */
#include "webcam/cam_name_strip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

namespace {
const QColor kBand(0, 0, 0, 170);
const QColor kNameColour(255, 255, 255);
constexpr int kMargin = 4;
}  // namespace

void DrawCamOwnerName(QPainter& painter, const QRect& cell, const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    QString oneLine = name;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QFontMetrics metrics(painter.font());
    const int bandHeight = metrics.height() + 2 * kMargin;
    // QRect::bottom() is the last row inside, hence the 1: in a cell with rows 0 to 186, a band 24
    // high starts at 186 + 1 - 24 = 163.
    const QRect band(cell.left(), cell.bottom() + 1 - bandHeight, cell.width(), bandHeight);
    painter.fillRect(band, kBand);
    painter.setPen(kNameColour);
    const QRect textArea = band.adjusted(kMargin, 0, -kMargin, 0);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(oneLine, Qt::ElideRight, textArea.width()));
}
