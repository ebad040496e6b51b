#pragma once

#include <QPoint>
#include <QRect>

// The six cells of the camera column, in pixels of the column: cell 0 holds the user's own
// camera, cells 1 to 5 the remote cameras in their positions.
inline constexpr int kCamCellCount = 6;
inline constexpr int kOwnCamCell = 0;
inline constexpr int kMaxRemoteCams = kCamCellCount - 1;

// The rectangle a camera window fills (right and bottom edges exclusive).
QRect CamCellRect(int cell);

// Where the frame bitmaps of a cell go. The left and right edges are copied at the sizes
// given here, clipped to their bitmaps; the top and bottom edges are drawn at their own size.
struct CamFrameGeometry {
    QRect leftEdge;
    QRect rightEdge;
    QPoint topEdge;
    QPoint bottomEdge;
};

CamFrameGeometry CamCellFrame(int cell);
