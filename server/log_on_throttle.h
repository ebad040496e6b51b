#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

// Counts failed log-ons by remote address: after ten within a minute, that address is
// refused without a password check for a minute.
class LogOnThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kFailuresAllowed = 10;
    static constexpr auto kWindow = std::chrono::minutes(1);
    static constexpr auto kBlockTime = std::chrono::minutes(1);

    bool IsBlocked(const std::string& address, Clock::time_point now) const;
    // True when the address has failed within the window, or is blocked.
    bool HasRecentFailure(const std::string& address, Clock::time_point now) const;
    // True when this failure blocks the address.
    bool RecordFailure(const std::string& address, Clock::time_point now);

  private:
    struct Failures {
        std::deque<Clock::time_point> times;  // within the window, oldest first
        Clock::time_point blockedUntil{};
    };
    void ForgetStale(Clock::time_point now);

    std::unordered_map<std::string, Failures> byAddress_;
    Clock::time_point lastSweep_{};
};
