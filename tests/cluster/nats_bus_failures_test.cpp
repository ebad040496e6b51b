/*
 * Kills and restarts NATS servers under two running nodes and checks what the nodes notice. With
 * one server its loss cuts the nodes off, and they come back under a new identity. With three
 * servers a node moves to another one, or loses only the registry store while messages go on.
 * Waiting is done by polling with a limit, and the printed times are for the reader and decide
 * nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/cluster/recording_bus.h"
#include "tests/support/nats_servers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool StillLive(RecordingBus& bus) {
    return bus.Do([](NatsBus& nats) { return nats.StillLive(); });
}

TEST(NatsBusFailures, ANodeWhoseServerDiesIsCutOffThenRejoinsAsANewRun) {
    NatsServers servers;
    ASSERT_TRUE(servers.Start(1));
    RecordingBus a(servers.Urls(), "a");
    RecordingBus b(servers.Urls(), "b");
    ASSERT_TRUE(Eventually([&] { return a.SawUp(b.self()); }));
    // Kept to compare later: after the cut-off the node must return as another run, so that others
    // can tell it from the one that went down.
    const NodeRef before = a.self();
    servers.Kill(0);
    const auto killedAt = Clock::now();
    EXPECT_TRUE(Eventually([&] { return !StillLive(a); }, 4s));
    std::printf("StillLive false %.0f ms after the server was killed\n",
                MillisecondsSince(killedAt));
    EXPECT_TRUE(Eventually([&] { return a.record().cutOffs == 1; }));
    // Cut off from the bus, a node counts only itself as live.
    EXPECT_EQ(a.Do([](NatsBus& bus) { return bus.LiveNodes().size(); }), 1u);

    ASSERT_TRUE(servers.Restart(0));
    const auto backAt = Clock::now();
    EXPECT_TRUE(Eventually([&] { return StillLive(a) && StillLive(b); }, 15s));
    std::printf("live again %.0f ms after the server came back\n", MillisecondsSince(backAt));
    EXPECT_NE(a.self(), before);
    EXPECT_TRUE(Eventually([&] { return a.SawUp(b.self()) && b.SawUp(a.self()); }));
    // Still one: coming back must not count as a second cut-off.
    EXPECT_EQ(a.record().cutOffs, 1);
    EXPECT_TRUE(a.Claim(Registry::kOnline, "again", "Again").first);
}

// A node on the server that dies moves to another of the cluster within milliseconds: no
// cut-off, and its messages and registry writes go on.
TEST(NatsBusFailures, InAClusterANodeMovesToAnotherServerWhenItsOwnDies) {
    NatsServers servers;
    ASSERT_TRUE(servers.Start(3));
    auto urls = servers.Urls();
    RecordingBus a(urls, "a");
    // Node a lists the servers as 0, 1, 2 and b as 1, 2, 0, so killing server 0 takes the first
    // choice of a and not that of b.
    std::rotate(urls.begin(), urls.begin() + 1, urls.end());
    RecordingBus b(urls, "b");
    ASSERT_TRUE(Eventually([&] { return a.SawUp(b.self()) && b.SawUp(a.self()); }));

    // Both are read and written by the stream thread and by the test, hence atomic.
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::thread stream([&] {
        while (sending) {
            a.Do([&, to = b.self()](NatsBus& bus) { bus.Send(to, std::to_string(sent++)); });
            std::this_thread::sleep_for(1ms);
        }
    });
    // Makes sure the stream is flowing before the server dies, so that the kill falls in the
    // middle of it.
    ASSERT_TRUE(Eventually([&] { return b.record().messages.size() > 200; }));
    servers.Kill(0);
    const auto killedAt = Clock::now();
    // Payloads are running numbers, so one above this count was sent after the kill and shows that
    // the stream got through.
    const int sentAtKill = sent;
    EXPECT_TRUE(Eventually([&] {
        const auto messages = b.record().messages;
        return !messages.empty() && std::stoi(messages.back().payload) > sentAtKill;
    }));
    std::printf("a message sent after a's server was killed arrived %.0f ms after the kill\n",
                MillisecondsSince(killedAt));
    ASSERT_TRUE(Eventually([&] { return sent > sentAtKill + 200; }));
    // The thread has to end before the count is compared, or sent would still grow.
    sending = false;
    stream.join();
    // The result is not checked on purpose: messages may be lost during the move, and the wait
    // only gives late ones time to arrive before the loss is printed.
    Eventually([&] { return b.record().messages.size() == static_cast<std::size_t>(sent); }, 2s);
    std::printf("of %d messages sent at 1 a ms, %zu were lost\n", sent.load(),
                sent - b.record().messages.size());
    EXPECT_EQ(a.record().cutOffs, 0);
    // Tried again and again, as the registry store may take longer to recover than the messages
    // do.
    EXPECT_TRUE(Eventually([&] { return a.Claim(Registry::kRooms, "after", "After").first; }, 15s));
    // The watchers of both, the one on the killed server too, go on.
    for (RecordingBus* bus : {&a, &b}) {
        EXPECT_TRUE(Eventually([&] {
            const auto change = bus->LastChange(Registry::kRooms, "after");
            return change && change->entry && change->entry->node == a.self();
        }));
    }
}

}  // namespace

// JetStream needs two of its three servers: without them claims are refused (in bounded time)
// while messages go on, and once a server is back the registries work again.
TEST(NatsBusFailures, WithoutAStoreQuorumClaimsAreRefusedButMessagesFlow) {
    NatsServers servers;
    ASSERT_TRUE(servers.Start(3));
    auto urls = servers.Urls();
    // Both nodes list server 2 first, the one that survives, so this test is about the lost store
    // and not about a lost connection.
    std::rotate(urls.begin(), urls.begin() + 2, urls.end());
    RecordingBus a(urls, "a");
    RecordingBus b(urls, "b");
    ASSERT_TRUE(Eventually([&] { return a.SawUp(b.self()); }));
    servers.Kill(0);
    servers.Kill(1);
    const auto started = Clock::now();
    EXPECT_FALSE(a.Claim(Registry::kRooms, "lonely", "Lonely").first);
    std::printf("a claim without a quorum was refused after %.0f ms\n", MillisecondsSince(started));
    a.Do([to = b.self()](NatsBus& bus) { bus.Send(to, "still talking"); });
    EXPECT_TRUE(Eventually([&] { return b.record().messages.size() == 1; }));
    // Being live does not hang on the store: a node without a quorum must not be cut off.
    EXPECT_TRUE(StillLive(a));

    // Two of three servers are enough again, so the third stays down.
    ASSERT_TRUE(servers.Restart(0));
    const auto backAt = Clock::now();
    EXPECT_TRUE(
        Eventually([&] { return a.Claim(Registry::kRooms, "lonely", "Lonely").first; }, 30s));
    std::printf("claims work again %.0f ms after a second server came back\n",
                MillisecondsSince(backAt));
    EXPECT_TRUE(Eventually(
        [&] {
            // The watcher of the other node must have survived the outage too, not just the
            // claims.
            const auto change = b.LastChange(Registry::kRooms, "lonely");
            return change && change->entry && change->entry->node == a.self();
        },
        30s));
    std::printf("and the other node heard of it %.0f ms after\n", MillisecondsSince(backAt));
}
