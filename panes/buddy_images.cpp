/*
 * Paints a person figure, a round head above curved shoulders, on a pixmap of the caller's size,
 * and wraps it in two fill colours as the buddy tree's icons. Both icons come from the same
 * drawing, so they differ in colour alone.
 */
#include "panes/buddy_images.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QSize kBuddyImageSize(20, 18);
const QColor kOfflineColour(170, 170, 170);
const QColor kOnlineColour(255, 215, 0);
const QColor kOutlineColour(40, 40, 40);
}  // namespace

QPixmap PersonImage(const QSize& size, const QColor& colour) {
    QPixmap image(size);
    // A new pixmap's pixels are undefined until filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kOutlineColour, 1));
    painter.setBrush(colour);
    const qreal w = size.width();
    const qreal h = size.height();
    // For a 20 by 18 icon the head is 7.56 across and starts 6.22 from the left.
    const qreal head = h * 0.42;
    painter.drawEllipse(QRectF((w - head) / 2, 1, head, head));
    QPainterPath shoulders;
    shoulders.moveTo(w * 0.18, h - 1);
    shoulders.cubicTo(w * 0.18, h * 0.5, w * 0.82, h * 0.5, w * 0.82, h - 1);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    return image;
}

QIcon BuddyOfflineIcon() {
    return QIcon(PersonImage(kBuddyImageSize, kOfflineColour));
}

QIcon BuddyOnlineIcon() {
    return QIcon(PersonImage(kBuddyImageSize, kOnlineColour));
}
