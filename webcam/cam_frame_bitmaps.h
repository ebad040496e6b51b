#pragma once

#include <QPixmap>

class QPainter;

// The four bitmaps of a camera cell's frame. The top and bottom edges are drawn with white
// as the transparent colour; the left and right edges are copied as they are.
class CamFrameBitmaps {
  public:
    CamFrameBitmaps();

    // Paints the frame around the given cell of the camera column.
    void DrawFrame(QPainter& painter, int cell) const;

  private:
    QPixmap left_;
    QPixmap right_;
    QPixmap top_;
    QPixmap bottom_;
};
