// Prints what the NATS bus costs and how fast it notices failures, on loopback: claim latency
// (one server, and a cluster of three with three replicas), messages a second through one
// inbox, the time from a node's kill -9 to nodeDown, and a node's move to another server when
// its own is killed.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/cluster/bus_node_process.h"
#include "tests/cluster/recording_bus.h"
#include "tests/support/nats_servers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Works on a copy, since sorting would change the caller's order, and needs at least one value.
// The position is rounded down: with 1000 values, 0.99 gives 0.99 * 999 = 989.01 and so index 989.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

std::string Joined(const std::vector<std::string>& urls) {
    std::string joined;
    for (const std::string& url : urls) {
        // The comma goes before every entry but the first, so "a" and "b" give "a,b".
        joined += (joined.empty() ? "" : ",") + url;
    }
    return joined;
}

// Measures the same number of claims twice: first one after the other, each timed on its own, then
// all queued together, where only the total time counts. The two rounds use different names, so
// the second does not claim what the first already holds.
void ClaimFigures(const char* where, const std::vector<std::string>& urls) {
    RecordingBus a(urls, "a");
    constexpr int kClaims = 1000;
    std::vector<double> took;
    for (int i = 0; i < kClaims; ++i) {
        const auto started = Clock::now();
        a.Claim(Registry::kOnline, "user" + std::to_string(i), "User");
        took.push_back(MillisecondsSince(started));
    }
    std::printf("%s: claim one at a time: median %.2f ms, 99th percentile %.2f ms\n", where,
                Percentile(took, 0.5), Percentile(took, 0.99));
    // Shared with the callbacks, because an answer may still come in after the wait has given up
    // and this function has returned.
    auto answers = std::make_shared<std::atomic<int>>(0);
    const auto started = Clock::now();
    a.Do([answers](NatsBus& bus) {
        for (int i = 0; i < kClaims; ++i) {
            bus.Claim(Registry::kOnline, "burst" + std::to_string(i), "Burst",
                      [answers](bool, std::uint64_t) { ++*answers; });
        }
    });
    Eventually([&] { return *answers == kClaims; }, 60s);
    // The milliseconds are turned into seconds: 1000 claims in 250 ms make 4000 a second.
    std::printf("%s: %d claims queued at once: %.0f claims/s from one node\n", where, kClaims,
                kClaims / (MillisecondsSince(started) / 1000));
}

void MessageFigures(const std::vector<std::string>& urls) {
    RecordingBus a(urls, "a");
    RecordingBus b(urls, "b");
    // Sending starts only once the first node knows the second, so the start-up of the nodes is
    // not part of the measured time.
    Eventually([&] { return a.SawUp(b.self()); });
    constexpr int kMessages = 200000;
    const std::string payload(64, 'x');
    const auto started = Clock::now();
    a.Do([&, to = b.self()](NatsBus& bus) {
        for (int i = 0; i < kMessages; ++i) {
            bus.Send(to, payload);
        }
    });
    Eventually([&] { return b.record().messages.size() == kMessages; }, 60s);
    std::printf("one server: %zu of %d 64-byte messages through one inbox, %.0f messages/s\n",
                b.record().messages.size(), kMessages,
                kMessages / (MillisecondsSince(started) / 1000));
}

void DownFigures(const std::vector<std::string>& urls) {
    RecordingBus a(urls, "a");
    std::vector<double> took;
    // The runs wait 300, 450, 600, 750 and 900 ms before the kill, so that it falls at different
    // points between heartbeats. Each run has its own node name, which keeps a late report about
    // an earlier node from being taken for this one.
    for (int run = 0; run < 5; ++run) {
        BusNodeProcess node({Joined(urls), "p" + std::to_string(run), "tovrin"});
        const auto joined = node.AwaitLine("joined ");
        // A node that does not report having joined adds no figure; the next run goes on.
        if (!joined) {
            continue;
        }
        // The name and the number that the process printed on joining together identify the node
        // to wait for.
        const NodeRef ref{"p" + std::to_string(run), std::stoull(*joined)};
        Eventually([&] { return a.SawUp(ref); });
        // Somewhere between two heartbeats.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 150 * run));
        node.Kill();
        const auto killed = Clock::now();
        Eventually([&] { return a.SawDown(ref); });
        took.push_back(MillisecondsSince(killed));
    }
    std::printf("one server: kill -9 to nodeDown: %.0f to %.0f ms over %zu runs\n",
                *std::min_element(took.begin(), took.end()),
                *std::max_element(took.begin(), took.end()), took.size());
}

void FailoverFigures(NatsServers& servers) {
    auto urls = servers.Urls();
    RecordingBus a(urls, "a");
    // The second node gets the same servers starting with another one: from 0, 1, 2 the list
    // becomes 1, 2, 0. Killing server 0 is thus aimed at the sender and not at the receiver.
    std::rotate(urls.begin(), urls.begin() + 1, urls.end());
    RecordingBus b(urls, "b");
    Eventually([&] { return a.SawUp(b.self()); });
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::thread stream([&] {
        while (sending) {
            // The payload is a running number from 0, which later tells whether a message was sent
            // before or after the kill.
            a.Do([&, to = b.self()](NatsBus& bus) { bus.Send(to, std::to_string(sent++)); });
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(1s);
    servers.Kill(0);
    const auto killed = Clock::now();
    const int sentAtKill = sent;
    Eventually([&] {
        // One copy serves both the empty check and the look at the last message, as more can
        // arrive in between.
        const auto messages = b.record().messages;
        // With 900 sent at the kill the numbers 0 to 899 were used, so a number above 900
        // certainly belongs to a later message.
        return !messages.empty() && std::stoi(messages.back().payload) > sentAtKill;
    });
    const double back = MillisecondsSince(killed);
    std::this_thread::sleep_for(1s);
    sending = false;
    // The thread uses local variables by reference, so it has to end before they do; after this
    // the number sent no longer grows from the loop.
    stream.join();
    Eventually([&] { return b.record().messages.size() == static_cast<std::size_t>(sent); }, 2s);
    std::printf(
        "three servers: a message sent after the sender's server was killed arrived "
        "%.0f ms after the kill; %zu of %d lost; cut-offs %d\n",
        back, sent - b.record().messages.size(), sent.load(), a.record().cutOffs);
    const auto started = Clock::now();
    // Repeats the claim until one succeeds. The time counts from here, after the stream has ended,
    // and not from the kill.
    Eventually([&] { return a.Claim(Registry::kRooms, "after", "After").first; }, 30s);
    std::printf("three servers: first claim after the kill answered in %.0f ms\n",
                MillisecondsSince(started));
}

}  // namespace

int main() {
    {
        // The inner block ends the single server before the three are started.
        NatsServers one;
        if (!one.Start(1)) {
            return 1;
        }
        ClaimFigures("one server", one.Urls());
        MessageFigures(one.Urls());
        DownFigures(one.Urls());
    }
    NatsServers three;
    if (!three.Start(3)) {
        return 1;
    }
    ClaimFigures("three servers, three replicas", three.Urls());
    // Comes last because it leaves the cluster with one server killed.
    FailoverFigures(three);
}
