/*
 * Keeps for each address the times of its failures and the end of its block. RecordFailure sweeps,
 * trims and counts, then trades the times for a block when the limit is reached. The queries
 * change nothing and compare with the caller's now, so an expired entry has no effect even before
 * a sweep removes it.
 */
#include "server/log_on_throttle.h"

#include <iterator>

bool LogOnThrottle::IsBlocked(const std::string& address, Clock::time_point now) const {
    const auto found = byAddress_.find(address);
    return found != byAddress_.end() && now < found->second.blockedUntil;
}

bool LogOnThrottle::HasRecentFailure(const std::string& address, Clock::time_point now) const {
    const auto found = byAddress_.find(address);
    if (found == byAddress_.end()) {
        return false;
    }
    const Failures& failures = found->second;
    // Blocking empties the times, so the block needs its own test.
    return now < failures.blockedUntil ||
           (!failures.times.empty() && now - failures.times.back() < kWindow);
}

bool LogOnThrottle::RecordFailure(const std::string& address, Clock::time_point now) {
    ForgetStale(now);
    Failures& failures = byAddress_[address];
    // A failure exactly one window old no longer counts: after failures at 0 s and 30 s, one at 60
    // s makes two, not three.
    while (!failures.times.empty() && now - failures.times.front() >= kWindow) {
        failures.times.pop_front();
    }
    failures.times.push_back(now);
    if (failures.times.size() < kFailuresAllowed) {
        return false;
    }
    failures.times.clear();
    failures.blockedUntil = now + kBlockTime;
    return true;
}

// Once a window, addresses with neither a recent failure nor a block are dropped, so that
// failures from many addresses do not pile up.
void LogOnThrottle::ForgetStale(Clock::time_point now) {
    if (now - lastSweep_ < kWindow) {
        return;
    }
    lastSweep_ = now;
    for (auto entry = byAddress_.begin(); entry != byAddress_.end();) {
        const Failures& failures = entry->second;
        const bool stale = now >= failures.blockedUntil &&
                           (failures.times.empty() || now - failures.times.back() >= kWindow);
        entry = stale ? byAddress_.erase(entry) : std::next(entry);
    }
}
