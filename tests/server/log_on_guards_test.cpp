#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/hash_gate.h"
#include "server/log_on_throttle.h"

namespace {
using std::chrono::seconds;
using Clock = LogOnThrottle::Clock;

struct ThrottleCase {
    std::string name;
    std::vector<int> failureSeconds;  // failures from 10.0.0.1, in seconds since the start
    int askedAtSecond;
    bool blocked;
};
}  // namespace

TEST(LogOnThrottle, BlocksAnAddressForAMinuteAfterTenFailuresWithinOne) {
    const std::vector<ThrottleCase> cases = {
        {"nine failures", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, false},
        {"ten failures", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, true},
        {"a minute after the tenth", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 69, false},
        {"just inside the minute", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 68, true},
        {"spread over more than a minute", {0, 10, 20, 30, 40, 50, 60, 61, 62, 63}, 64, false},
        {"ten within the last minute", {0, 10, 20, 30, 40, 50, 59, 61, 62, 63, 64}, 65, true},
    };
    const Clock::time_point start{};
    for (const auto& c : cases) {
        LogOnThrottle throttle;
        for (const int second : c.failureSeconds) {
            throttle.RecordFailure("10.0.0.1", start + seconds(second));
        }
        const auto asked = start + seconds(c.askedAtSecond);
        EXPECT_EQ(throttle.IsBlocked("10.0.0.1", asked), c.blocked) << c.name;
        EXPECT_FALSE(throttle.IsBlocked("10.0.0.2", asked)) << c.name;
    }
}

TEST(HashGate, LetsTwoHashesPerAddressStartAndTheRestInTurn) {
    HashGate gate;
    std::vector<std::string> started;
    for (const std::string name : {"a1", "a2", "a3", "b1", "a4"}) {
        gate.Enter(name.substr(0, 1), [&started, name] { started.push_back(name); });
    }
    EXPECT_EQ(started, (std::vector<std::string>{"a1", "a2", "b1"}));
    gate.Leave("a");
    EXPECT_EQ(started.back(), "a3");
    gate.Leave("a");
    gate.Leave("a");
    gate.Leave("a");
    EXPECT_EQ(started.back(), "a4");
    gate.Enter("a", [&started] { started.push_back("a5"); });
    gate.Enter("a", [&started] { started.push_back("a6"); });
    EXPECT_EQ(started.size(), 7u);
}
