/*
 * Runs several nodes against one real NATS server and checks the bus from the outside: who is
 * live, who holds a registry key, and which messages arrive. Nodes in the test's own process are
 * recording buses; those that must crash or freeze run as child processes, since a signal would
 * otherwise hit the test itself. Results come asynchronously, so most checks poll with a limit.
 * Where something must not happen, a marker is sent after it and awaited, so that the check does
 * not pass merely by being early.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <algorithm>
#include <cstdio>
#include <future>
#include <string>

#include "server/nats_connection.h"
#include "server/node_bus_codec.h"
#include "server/registry_bucket.h"
#include "tests/cluster/bus_node_process.h"
#include "tests/cluster/recording_bus.h"
#include "tests/support/nats_servers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Gives the form in which the child process takes its servers: "x" and "y" become "x,y".
std::string Joined(const std::vector<std::string>& urls) {
    std::string joined;
    for (const std::string& url : urls) {
        joined += (joined.empty() ? "" : ",") + url;
    }
    return joined;
}

bool StillLiveNow(RecordingBus& bus) {
    return bus.Do([](NatsBus& nats) { return nats.StillLive(); });
}

class NatsBusTest : public testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without a server.
    void SetUp() override { ASSERT_TRUE(servers_.Start(1)); }

    // Looks at the last change told to this node, not at the store, so it also proves that the
    // node's watcher works. No change yet counts as neither held nor cleared.
    bool Holds(RecordingBus& bus, const std::string& key, const NodeRef& node) {
        const auto change = bus.LastChange(Registry::kOnline, key);
        return change && change->entry && change->entry->node == node;
    }
    bool Cleared(RecordingBus& bus, const std::string& key) {
        const auto change = bus.LastChange(Registry::kOnline, key);
        return change && !change->entry;
    }

    NatsServers servers_;
};

TEST_F(NatsBusTest, TwoNodesSeeEachOtherAndListEachOtherById) {
    // Started in reverse order, so that a listing by id differs from one by start. a can be
    // checked at once because it hears b before its own start is done, while b has to wait for
    // news of a.
    RecordingBus b(servers_.Urls(), "b");
    RecordingBus a(servers_.Urls(), "a");
    EXPECT_TRUE(a.SawUp(b.self())) << "a node started after another hears it before it starts";
    EXPECT_TRUE(Eventually([&] { return b.SawUp(a.self()); }));
    const auto live = a.Do([](NatsBus& bus) { return bus.LiveNodes(); });
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].ref, a.self());
    EXPECT_EQ(live[1].ref, b.self());
    EXPECT_EQ(live[1].publicAddress, "127.0.0.1");
}

TEST_F(NatsBusTest, OfTwoNodesClaimingOneKeyAtOnceExactlyOneGetsIt) {
    RecordingBus a(servers_.Urls(), "a");
    RecordingBus b(servers_.Urls(), "b");
    double slowest = 0;
    double total = 0;
    constexpr int kKeys = 20;
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "room" + std::to_string(i);
        const auto started = Clock::now();
        // The async policy forces two threads, so that the claims really overlap; the default
        // policy could run them one after the other. The names differ in case only, but the key is
        // the same.
        auto first = std::async(std::launch::async,
                                [&] { return a.Claim(Registry::kRooms, key, "Room").first; });
        auto second = std::async(std::launch::async,
                                 [&] { return b.Claim(Registry::kRooms, key, "ROOM").first; });
        const bool aWon = first.get();
        const bool bWon = second.get();
        const double took = MillisecondsSince(started);
        slowest = std::max(slowest, took);
        total += took;
        // Fails when both win and also when neither does.
        EXPECT_NE(aWon, bWon) << key;
    }
    std::printf("claim race: %.2f ms average, %.2f ms slowest for both answers\n", total / kKeys,
                slowest);
    const auto started = Clock::now();
    constexpr int kClaims = 200;
    for (int i = 0; i < kClaims; ++i) {
        // Each key is new, so every claim must succeed and the time is that of an uncontested one.
        EXPECT_TRUE(a.Claim(Registry::kRooms, "solo" + std::to_string(i), "Solo").first);
    }
    std::printf("claim latency, one at a time: %.3f ms\n", MillisecondsSince(started) / kClaims);
}

TEST_F(NatsBusTest, WritesComeBackAsChangesAndAReleaseClearsOnlyTheNodesOwnWrite) {
    RecordingBus a(servers_.Urls(), "a");
    RecordingBus b(servers_.Urls(), "b");
    a.Do([](NatsBus& bus) { bus.Put(Registry::kOnline, "alice", "Alice"); });
    EXPECT_TRUE(
        Eventually([&] { return Holds(a, "alice", a.self()) && Holds(b, "alice", a.self()); }));
    EXPECT_EQ(b.LastChange(Registry::kOnline, "alice")->entry->name, "Alice");

    // Unlike a claim, a Put replaces what another node wrote.
    b.Do([](NatsBus& bus) { bus.Put(Registry::kOnline, "alice", "ALICE"); });
    EXPECT_TRUE(
        Eventually([&] { return Holds(a, "alice", b.self()) && Holds(b, "alice", b.self()); }));
    // a's write is no longer what the key holds: its release leaves b's.
    a.Do([](NatsBus& bus) {
        // The marker is written after the release. Once b sees it, the release has had its turn,
        // so "alice" still being held by b is a result and not a matter of timing.
        bus.Release(Registry::kOnline, "alice");
        bus.Put(Registry::kOnline, "marker", "Marker");
    });
    EXPECT_TRUE(Eventually([&] { return Holds(b, "marker", a.self()); }));
    EXPECT_TRUE(Holds(b, "alice", b.self()));

    b.Do([](NatsBus& bus) { bus.Release(Registry::kOnline, "alice"); });
    EXPECT_TRUE(Eventually([&] { return Cleared(a, "alice") && Cleared(b, "alice"); }));
    EXPECT_TRUE(a.Claim(Registry::kOnline, "alice", "alice").first) << "a cleared key is free";
}

TEST_F(NatsBusTest, MessagesArriveInTheOrderSentBothWays) {
    RecordingBus a(servers_.Urls(), "a");
    RecordingBus b(servers_.Urls(), "b");
    ASSERT_TRUE(Eventually([&] { return a.SawUp(b.self()) && b.SawUp(a.self()); }));
    constexpr int kMessages = 20000;
    const auto started = Clock::now();
    // Sent in one go from a, while b answers the other way, so that both directions are busy. The
    // payloads are running numbers, which show a loss, a repeat or a swap at once.
    a.Do([to = b.self()](NatsBus& bus) {
        for (int i = 0; i < kMessages; ++i) {
            bus.Send(to, std::to_string(i));
        }
    });
    b.Do([to = a.self()](NatsBus& bus) { bus.Send(to, "back"); });
    ASSERT_TRUE(Eventually([&] { return b.record().messages.size() == kMessages; }));
    std::printf("%d messages through one inbox: %.0f messages/s\n", kMessages,
                kMessages / (MillisecondsSince(started) / 1000));
    // Copied once, instead of fetching the whole record anew for each of the 20000 checks.
    const auto received = b.record().messages;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(received[i].payload, std::to_string(i));
        ASSERT_EQ(received[i].from, a.self());
    }
    ASSERT_TRUE(Eventually([&] { return a.record().messages.size() == 1; }));
    EXPECT_EQ(a.record().messages[0].payload, "back");
}

TEST_F(NatsBusTest, ANodeThatLeavesIsDownAtOnceAndItsEntriesAreCleared) {
    RecordingBus a(servers_.Urls(), "a");
    // Outlives the inner block, whose end destroys b and so makes it leave.
    NodeRef left;
    {
        RecordingBus b(servers_.Urls(), "b");
        left = b.self();
        EXPECT_TRUE(b.Claim(Registry::kOnline, "bob", "Bob").first);
        ASSERT_TRUE(Eventually([&] { return Holds(a, "bob", left); }));
    }
    const auto leftAt = Clock::now();
    // The limit is tighter than the 5 s allowed for a crash, because a node that leaves in good
    // order need not be missed first.
    EXPECT_TRUE(Eventually([&] { return a.SawDown(left); }, 2s));
    std::printf("a node that left was down after %.0f ms\n", MillisecondsSince(leftAt));
    // The claim is repeated, as it can be refused until the entry of the node that left is
    // cleared.
    EXPECT_TRUE(Eventually([&] { return a.Claim(Registry::kOnline, "bob", "Bob").first; }));
}

// The survivors share the clearing of a crashed node's keys; each key ends up cleared.
TEST_F(NatsBusTest, ACrashedNodeIsDownWithinFiveSecondsAndItsEntriesAreCleared) {
    RecordingBus a(servers_.Urls(), "a");
    RecordingBus b(servers_.Urls(), "b");
    std::vector<std::string> arguments = {Joined(servers_.Urls()), "c", "tovrin"};
    constexpr int kKeys = 12;
    for (int i = 0; i < kKeys; ++i) {
        // The arguments after the service are pairs of key and name, which the child claims in
        // this order as it starts.
        arguments.insert(arguments.end(), {"user" + std::to_string(i), "User"});
    }
    BusNodeProcess crashing(arguments);
    // Waits for the last key, so that the earlier ones, "user0" among them, are there before the
    // child is killed.
    ASSERT_TRUE(Eventually([&] {
        const auto change = a.LastChange(Registry::kOnline, "user" + std::to_string(kKeys - 1));
        return change && change->entry && change->entry->node.id == "c";
    }));
    const NodeRef c = a.LastChange(Registry::kOnline, "user0")->entry->node;
    crashing.Kill();
    const auto killedAt = Clock::now();
    EXPECT_TRUE(Eventually([&] { return a.SawDown(c) && b.SawDown(c); }, 5s));
    std::printf("from kill -9 to nodeDown: %.0f ms\n", MillisecondsSince(killedAt));
    // Reads the store itself through a connection of its own, so the check rests neither on what a
    // and b were told nor on which of them did the clearing.
    NatsConnection raw(servers_.Urls(), {[] {}, [] {}});
    RegistryBucket online(raw.JetStream(), "tovrin_online", 1);
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = EncodeRegistryKey("user" + std::to_string(i));
        EXPECT_TRUE(Eventually([&] {
            kvEntry* entry = nullptr;
            if (kvStore_Get(&entry, online.store(), key.c_str()) != NATS_OK) {
                return false;
            }
            // A cleared key is still found, with an empty value. The entry belongs to the caller
            // and must be destroyed on both outcomes, so its length is taken first.
            const bool cleared = kvEntry_ValueLen(entry) == 0;
            kvEntry_Destroy(entry);
            return cleared;
        })) << i;
    }
}

TEST_F(NatsBusTest, EntriesLeftByAnEarlierRunAreClearedAndNotTold) {
    {
        // The claim is awaited before the block ends, since the destructor kills the child and
        // leaves its entry behind with nobody running to clear it.
        BusNodeProcess earlier({Joined(servers_.Urls()), "e", "tovrin", "erin", "Erin"});
        ASSERT_EQ(earlier.AwaitLine("claimed "), "erin");
    }
    RecordingBus a(servers_.Urls(), "a");
    EXPECT_TRUE(Eventually([&] { return a.Claim(Registry::kOnline, "erin", "Erin").first; }));
    // The old entry must be cleared silently: a may tell of its own claim, but never of a holder
    // it has not met.
    for (const auto& change : a.record().changes) {
        EXPECT_FALSE(change.entry && change.entry->node.id == "e");
    }
}

TEST_F(NatsBusTest, AStoppedNodeIsCutOffAndComesBackAsANewRun) {
    RecordingBus a(servers_.Urls(), "a");
    BusNodeProcess stopped({Joined(servers_.Urls()), "s", "tovrin"});
    // The incarnation is read from the child's own line; together with the id it names this run
    // and no later one.
    const auto first = stopped.AwaitLine("joined ");
    ASSERT_TRUE(first);
    const NodeRef before{"s", std::stoull(*first)};
    ASSERT_TRUE(Eventually([&] { return a.SawUp(before); }));
    // Stopping freezes the process but leaves its connection open, so the others can notice it by
    // its silence only.
    stopped.Signal(SIGSTOP);
    EXPECT_TRUE(Eventually([&] { return a.SawDown(before); }, 5s));
    stopped.Signal(SIGCONT);
    // AwaitLine uses up lines as it goes, so finding "cutoff" first proves that the next "joined"
    // belongs to the run after it.
    EXPECT_TRUE(stopped.AwaitLine("cutoff"));
    const auto second = stopped.AwaitLine("joined ");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_TRUE(Eventually([&] { return a.SawUp({"s", std::stoull(*second)}); }));
}

// Whatever another program puts on the bus, a node drops what does not parse or does not
// come from a live node, and goes on.
TEST_F(NatsBusTest, MalformedOrStrayInputFromTheBusIsDropped) {
    using namespace std::string_literals;
    RecordingBus a(servers_.Urls(), "a");
    const NodeRef self = a.self();
    NatsConnection raw(servers_.Urls(), {[] {}, [] {}});
    // Beats with missing fields, an empty id, an incarnation of 0, an address of 100 characters,
    // and plain rubbish. The s suffix keeps the zero byte that a C string would end at.
    for (const std::string beat : {"beat"s, "beat\n\n1\n127.0.0.1"s, "beat\nx\n0\n127.0.0.1"s,
                                   "beat\nx\n1\n"s + std::string(100, 'h'), "\xff\0"s}) {
        raw.Publish("tovrin.beat", beat);
    }
    const std::string inbox = "tovrin.inbox.a." + std::to_string(self.incarnation);
    // Next to texts that do not parse stand two well-formed envelopes: one from a node that is not
    // live, and one from a itself but addressed to incarnation + 1.
    for (const std::string message :
         {""s, "garbage"s, "a\n1\n"s, EncodeEnvelope({"ghost", 9}, self.incarnation, "stray"),
          EncodeEnvelope(self, self.incarnation + 1, "another run")}) {
        raw.Publish(inbox, message);
    }
    RegistryBucket online(raw.JetStream(), "tovrin_online", 1);
    // One bad part at a time: a key that is not encoded, a value that is not, a name of 33
    // characters, and a sound entry whose node has never been heard.
    online.Put("not-hex", EncodeRegistryValue({self, "Name"}));
    online.Put(EncodeRegistryKey("garbage"), "garbage");
    online.Put(EncodeRegistryKey("long"), EncodeRegistryValue({self, std::string(33, 'x')}));
    online.Put(EncodeRegistryKey("ghost"), EncodeRegistryValue({{"ghost", 9}, "Ghost"}));
    // Sends the strays out before the markers, so that seeing the markers means a has had the
    // strays to deal with as well.
    raw.Flush(1s);

    a.Do([self](NatsBus& bus) {
        bus.Put(Registry::kOnline, "marker", "Marker");
        bus.Send(self, "marker");
    });
    ASSERT_TRUE(
        Eventually([&] { return Holds(a, "marker", self) && !a.record().messages.empty(); }));
    const auto record = a.record();
    // None of the beats made a node appear, and the single message and single change are the
    // markers.
    EXPECT_TRUE(record.ups.empty());
    ASSERT_EQ(record.messages.size(), 1u);
    EXPECT_EQ(record.messages[0].payload, "marker");
    ASSERT_EQ(record.changes.size(), 1u);
    EXPECT_TRUE(StillLiveNow(a));
    EXPECT_TRUE(Eventually([&] { return a.Claim(Registry::kOnline, "ghost", "Ghost").first; }))
        << "an entry of a node never heard is cleared";
}

}  // namespace

TEST(NatsBusStart, ThrowsWhenNoServerCanBeReached) {
    // Started only to get addresses that were in use a moment ago; once it is stopped nobody
    // answers there, and the constructor must throw instead of leaving a bus that never joins.
    NatsServers gone;
    ASSERT_TRUE(gone.Start(1));
    const auto urls = gone.Urls();
    gone.Stop();
    EXPECT_THROW(RecordingBus(urls, "a"), std::runtime_error);
}
