/*
 * Writes time-stamped lines to stderr and cleans text for them; LogEvent writes its text as given,
 * so client text has to go through Printable first.
 */
#include "server/server_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
constexpr std::size_t kMaxLoggedLength = 64;

std::string UtcTimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return stamp;
}
}  // namespace

void LogEvent(std::string_view text) {
    const std::string line = UtcTimeStamp() + " tovrin: " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string Printable(std::string_view text) {
    std::string printable;
    for (const char c : text.substr(0, kMaxLoggedLength)) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // the cast lets UTF-8 text through.
        const auto byte = static_cast<unsigned char>(c);
        printable += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    if (text.size() > kMaxLoggedLength) {
        printable += "...";
    }
    return printable;
}
