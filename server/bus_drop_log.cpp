/*
 * Turns each refused bus item into a log line or a count: a table under one mutex holds, per kind,
 * when a line was last written and how many items were held back since.
 */
#include "server/bus_drop_log.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "server/server_log.h"

namespace {

constexpr auto kQuietTime = std::chrono::seconds(10);

struct KindRecord {
    std::chrono::steady_clock::time_point lastLogged;
    std::size_t unlogged = 0;
};

}  // namespace

void LogDroppedFromBus(std::string_view kind, std::string_view detail) {
    static std::mutex mutex;
    static std::map<std::string, KindRecord, std::less<>> kinds;
    const auto now = std::chrono::steady_clock::now();
    std::string line;
    {
        std::lock_guard lock(mutex);
        auto [record, first] = kinds.try_emplace(std::string(kind));
        // Drops of one kind at 0, 3 and 12 seconds give a line, a count of 1, and a line ending in
        // "(and 1 more since the last)".
        if (!first && now - record->second.lastLogged < kQuietTime) {
            ++record->second.unlogged;
            return;
        }
        line = "bus: dropped " + std::string(kind) + ": " + Printable(detail);
        if (record->second.unlogged > 0) {
            line += " (and " + std::to_string(record->second.unlogged) + " more since the last)";
        }
        record->second = {now, 0};
    }
    // The lock is released by now, so other threads do not wait for this write.
    LogEvent(line);
}
