/*
 * Tests the two guards of log-on directly, without sockets, real hashing or waiting. LogOnThrottle
 * is handed its times as arguments, so a minute passes by adding seconds. HashGate is handed
 * callbacks that merely note that a hash started; each started one occupies a worker until the
 * test calls Leave for its address.
 */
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
    // The block runs from the tenth failure: at second 9 it starts, at 68 it still holds, at 69 it
    // is over. In the spread case the tenth failure comes at 63, when the one at 0 is too old,
    // leaving nine. In the last case the failure at 64 makes ten, again without the one at 0.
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

namespace {
bool NoFailures(const std::string&) {
    return false;
}
}  // namespace

TEST(HashGate, LetsTwoHashesPerAddressStartAndTheRestInTurn) {
    HashGate gate(8, NoFailures);
    std::vector<std::string> started;
    for (const std::string name : {"a1", "a2", "a3", "b1", "a4"}) {
        // The name is captured by value, since the gate may run the callback long after this
        // loop's variable is gone.
        gate.Enter(name.substr(0, 1), [&started, name] { started.push_back(name); });
    }
    EXPECT_EQ(started, (std::vector<std::string>{"a1", "a2", "b1"}));
    // Eight workers are plenty, so only the limit of two per address held a3 back. One Leave frees
    // one place, and the oldest waiting hash of that address takes it.
    gate.Leave("a");
    EXPECT_EQ(started.back(), "a3");
    gate.Leave("a");
    gate.Leave("a");
    gate.Leave("a");
    EXPECT_EQ(started.back(), "a4");
    gate.Enter("a", [&started] { started.push_back("a5"); });
    gate.Enter("a", [&started] { started.push_back("a6"); });
    // After four Leaves no hash of "a" is running, so a5 and a6 both start at once: five earlier
    // starts and these two make seven.
    EXPECT_EQ(started.size(), 7u);
}

namespace {
// Hashes are named by their address's letter and a number; f and g have failed of late.
bool FailedOfLate(const std::string& address) {
    return address == "f" || address == "g";
}

struct GateCase {
    std::string name;
    std::vector<std::string> entered;  // in this order, on a gate with two workers
    std::vector<std::string> startedAtOnce;
    std::vector<std::string> runOrder;  // when each hash ends in the order it started
};
}  // namespace

TEST(HashGate, AddressesThatFailedOfLateNeverTakeTheLastWorkerNorGoFirst) {
    const std::vector<GateCase> cases = {
        {"failing addresses leave a worker free", {"f1", "g1", "f2"}, {"f1"}, {"f1", "g1", "f2"}},
        {"a real log-on takes the free worker",
         {"f1", "g1", "a1"},
         {"f1", "a1"},
         {"f1", "a1", "g1"}},
        {"real log-ons go before failing ones that came first",
         {"f1", "f2", "g1", "g2", "a1", "b1"},
         {"f1", "a1"},
         {"f1", "a1", "b1", "f2", "g1", "g2"}},
    };
    for (const auto& c : cases) {
        HashGate gate(2, FailedOfLate);
        std::vector<std::string> started;
        for (const std::string& name : c.entered) {
            gate.Enter(name.substr(0, 1), [&started, name] { started.push_back(name); });
        }
        EXPECT_EQ(started, c.startedAtOnce) << c.name;
        // Leave may start waiting hashes, which lengthens the list this loop walks. It ends when
        // nothing more starts, so a hash left stuck shows as a missing name in the comparison.
        for (std::size_t ended = 0; ended < started.size(); ++ended) {
            gate.Leave(started[ended].substr(0, 1));
        }
        EXPECT_EQ(started, c.runOrder) << c.name;
    }
}

TEST(HashGate, KeepsAQuarterOfItsWaitingRoomForAddressesWithoutFailures) {
    HashGate gate(2, FailedOfLate);
    int started = 0;
    std::size_t failing = 0;
    // Nothing ever leaves this gate, so the loop ends once the waiting places open to failing
    // addresses are used up.
    for (; gate.HasPlace(failing % 2 ? "f" : "g"); ++failing) {
        gate.Enter(failing % 2 ? "f" : "g", [&started] { ++started; });
    }
    // One of them runs; the rest wait.
    EXPECT_EQ(failing, HashGate::kMaxWaitingFromFailingAddresses + 1);
    std::size_t others = 0;
    // Each hash has an address of its own, so the limit per address plays no part. The first takes
    // the worker kept free and the others wait, hence the one added to the expected count.
    for (; gate.HasPlace("a" + std::to_string(others)); ++others) {
        gate.Enter("a" + std::to_string(others), [&started] { ++started; });
    }
    EXPECT_EQ(others, HashGate::kMaxWaiting - HashGate::kMaxWaitingFromFailingAddresses + 1);
    EXPECT_EQ(started, 2);
}
