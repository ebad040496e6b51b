#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <vector>

// Prints the least, median, 95th percentile and greatest of the samples, in milliseconds.
inline void PrintSpread(const char* what, std::vector<qint64> values) {
    if (values.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%s: min %lld ms, median %lld ms, p95 %lld ms, max %lld ms (%zu samples)\n", what,
                values.front(), values[values.size() / 2], values[values.size() * 95 / 100],
                values.back(), values.size());
}
