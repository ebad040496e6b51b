#pragma once

#include <QFont>
#include <QRect>

// Converts dialog-template geometry to pixels from the dialog font's average character size,
// as dialog templates define it: x units are a quarter of the average width, y units an
// eighth of the height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& dialogFont);

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;

  private:
    int averageCharWidth_;
    int charHeight_;
};

// The dialog font "MS Sans Serif", 8 points (the system substitutes a near font).
QFont DialogFont();
