/*
 * Times repeated log-on tries with one single-shot timer: Start arms it, and each TryFailed arms
 * it again with a doubled pause.
 */
#include "session/reconnect_schedule.h"

#include <algorithm>

ReconnectSchedule::ReconnectSchedule(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ReconnectSchedule::tryDue);
}

void ReconnectSchedule::Start(int firstDelayMs) {
    active_ = true;
    nextDelayMs_ = std::clamp(firstDelayMs, 0, kLongestDelayMs);
    timer_.start(nextDelayMs_);
}

void ReconnectSchedule::TryFailed() {
    // A try may fail after Stop; it must not restart the timer.
    if (!active_) {
        return;
    }
    nextDelayMs_ = NextReconnectDelayMs(nextDelayMs_);
    timer_.start(nextDelayMs_);
}

void ReconnectSchedule::Stop() {
    active_ = false;
    timer_.stop();
}

int NextReconnectDelayMs(int delayMs) {
    // From 20000 the pauses run 40000, 60000, 60000; a zero pause becomes 1.
    return std::clamp(2 * delayMs, 1, ReconnectSchedule::kLongestDelayMs);
}
