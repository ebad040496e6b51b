#include "webcam/cam_frame_bitmaps.h"

#include <QBitmap>
#include <QPainter>

#include "webcam/cam_frame_geometry.h"

namespace {
QPixmap WithWhiteTransparent(const QString& file) {
    QPixmap pixmap(file);
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return pixmap;
}

// Copies the bitmap into the area from its top-left corner; the part of the area beyond
// the bitmap keeps the column's own pixels.
void CopyEdge(QPainter& painter, const QRect& area, const QPixmap& edge) {
    const QSize copied = area.size().boundedTo(edge.size());
    painter.drawPixmap(QRect(area.topLeft(), copied), edge, QRect(QPoint(), copied));
}
}  // namespace

CamFrameBitmaps::CamFrameBitmaps()
    : left_(QStringLiteral(":/cams/cam_frame_left.png")),
      right_(QStringLiteral(":/cams/cam_frame_right.png")),
      top_(WithWhiteTransparent(QStringLiteral(":/cams/cam_frame_top.png"))),
      bottom_(WithWhiteTransparent(QStringLiteral(":/cams/cam_frame_bottom.png"))) {}

void CamFrameBitmaps::DrawFrame(QPainter& painter, int cell) const {
    const CamFrameGeometry frame = CamCellFrame(cell);
    CopyEdge(painter, frame.leftEdge, left_);
    CopyEdge(painter, frame.rightEdge, right_);
    painter.drawPixmap(frame.topEdge, top_);
    painter.drawPixmap(frame.bottomEdge, bottom_);
}
