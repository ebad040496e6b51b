#pragma once

// What the process spends while it serves events: CPU seconds, and how long the UI thread
// was kept from a 1 ms timer.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

struct UiLoad {
    double cpuSeconds;
    qint64 longestGapMs;
};

inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Serves events for the given time.
inline UiLoad ServeFor(int seconds) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    const double before = CpuSeconds();
    clock.start();
    tick.start();
    QTest::qWait(seconds * 1000);
    return {CpuSeconds() - before, longest};
}
