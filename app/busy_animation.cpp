/*
 * Draws eight dots on a circle and, while the timer runs, moves the bright one on every 100 ms, a
 * full turn in 0.8 s. Starting, stopping and the timer only change the frame number and ask for a
 * repaint; paintEvent derives the whole picture from that number.
 */
#include "app/busy_animation.h"

#include <QPainter>
#include <QtMath>

#include "resources/pane_look.h"

namespace {
constexpr int kFrames = 8;
constexpr int kFrameMs = 100;
constexpr int kSide = 10;
constexpr int kDimAlpha = 90;
const QColor kDim(kPaneGreen.red(), kPaneGreen.green(), kPaneGreen.blue(), kDimAlpha);
}  // namespace

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &BusyAnimation::NextFrame);
    setFixedSize(sizeHint());
}

void BusyAnimation::Start() {
    frame_ = 0;
    timer_.start();
    update();
}

void BusyAnimation::StopAtFirstFrame() {
    timer_.stop();
    frame_ = 0;
    update();
}

QSize BusyAnimation::sizeHint() const {
    return QSize(kSide, kSide);
}

void BusyAnimation::NextFrame() {
    frame_ = (frame_ + 1) % kFrames;
    update();
}

void BusyAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kSide * 0.34;
    const qreal dot = kSide * 0.14;
    for (int index = 0; index < kFrames; ++index) {
        // Taking off a quarter turn puts frame 0 at the top. As y grows downwards the dots run
        // clockwise: index 2 gives angle 0, the right-hand side.
        const qreal angle = 2 * M_PI * index / kFrames - M_PI / 2;
        const QPointF at = centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        painter.setBrush(index == frame_ ? kPaneGreen : kDim);
        painter.drawEllipse(at, dot, dot);
    }
}
