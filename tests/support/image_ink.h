#pragma once

#include <QImage>

// True when some pixel differs from the top-left one: something is drawn on the background.
inline bool HasInk(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}
