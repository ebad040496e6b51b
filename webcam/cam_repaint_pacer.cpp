/*
 * Collects the windows that ask for a repaint and updates them in one round, at once or when the
 * single-shot timer fires.
 */
#include "webcam/cam_repaint_pacer.h"

CamRepaintPacer::CamRepaintPacer(int intervalMs) : intervalMs_(intervalMs) {
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &CamRepaintPacer::RepaintPending);
}

void CamRepaintPacer::RequestRepaint(QWidget& window) {
    if (!pending_.contains(&window)) {
        pending_ << &window;
    }
    if (due_.isActive()) {
        return;
    }
    // Before the first round a full interval counts as passed. Later, with an interval of 50 and
    // 20 ms gone, the timer waits 30.
    const qint64 since = sinceRepaint_.isValid() ? sinceRepaint_.elapsed() : intervalMs_;
    if (since >= intervalMs_) {
        RepaintPending();
    } else {
        due_.start(int(intervalMs_ - since));
    }
}

void CamRepaintPacer::RepaintPending() {
    for (const QPointer<QWidget>& window : std::as_const(pending_)) {
        // A window destroyed while it waited has become null here.
        if (window) {
            window->update();
        }
    }
    pending_.clear();
    sinceRepaint_.start();
}
