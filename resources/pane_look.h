#pragma once

#include <QColor>
#include <QRect>

// The green of the information pages' lists and tree and of the toolbar's pictures.
inline const QColor kPaneGreen(34, 139, 34);

// Pages place their controls by left, top, right and bottom (right and bottom exclusive) in
// the tab control's client coordinates.
inline QRect FromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}
