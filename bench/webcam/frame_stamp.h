#pragma once

// The capture time written into a 176x144 I420 picture as 24 black and white blocks, and read
// back from the painted picture, for the capture-to-display figures.
#include <glib.h>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <algorithm>
#include <functional>

#include "webcam/cam_wnd.h"

namespace frame_stamp {

constexpr int kWidth = 176;
constexpr int kBits = 24;
constexpr quint32 kMask = (1u << kBits) - 1;
constexpr int kBlock = 16;
constexpr int kBlocksPerRow = kWidth / kBlock;

// The monotonic clock in milliseconds, cut to the bits a picture holds.
inline quint32 Now() {
    return quint32(g_get_monotonic_time() / 1000) & kMask;
}

inline QPoint BlockOrigin(int bit) {
    return {(bit % kBlocksPerRow) * kBlock, (bit / kBlocksPerRow) * kBlock};
}

// Writes the current time into the luma plane of the picture.
inline void Write(guint8* lumaPlane) {
    const quint32 stamp = Now();
    for (int bit = 0; bit < kBits; ++bit) {
        const guint8 luma = (stamp >> bit) & 1 ? 235 : 16;
        const QPoint origin = BlockOrigin(bit);
        for (int y = origin.y(); y < origin.y() + kBlock; ++y) {
            std::fill_n(lumaPlane + y * kWidth + origin.x(), kBlock, luma);
        }
    }
}

inline quint32 Read(const QImage& picture) {
    quint32 stamp = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const QPoint centre = BlockOrigin(bit) + QPoint(kBlock / 2, kBlock / 2);
        if (qGray(picture.pixel(centre)) > 128) {
            stamp |= 1u << bit;
        }
    }
    return stamp;
}

// Milliseconds from the capture of the picture to now.
inline qint64 AgeMs(const QImage& picture) {
    return qint64((Now() - Read(picture)) & kMask);
}

}  // namespace frame_stamp

// Calls back on each paint of a watched camera window, before the window paints.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(std::function<void(CCamWnd&)> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            onPaint_(*static_cast<CCamWnd*>(watched));
        }
        return false;
    }

  private:
    std::function<void(CCamWnd&)> onPaint_;
};
