#include <gtest/gtest.h>

#include "server/registry_mirror.h"

namespace {

using namespace std::chrono_literals;

const LiveNode kSelf{{"self", 1}, "10.0.0.1"};
const LiveNode kLive{{"live", 2}, "10.0.0.2"};
const NodeRef kUnheard{"late", 3};
const RegistryMirror::Clock::time_point kT0{};

class RegistryMirrorTest : public testing::Test {
  protected:
    RegistryMirrorTest() { nodes_.Heard({kLive, false}, kT0); }

    RegistryMirror::Outcome Write(const std::string& key, const std::optional<NodeRef>& node,
                                  std::uint64_t revision,
                                  RegistryMirror::Clock::time_point at = kT0) {
        RegistryMirror::Outcome outcome;
        mirror_.Written(Registry::kOnline, key, Value(node), revision, nodes_, at, outcome);
        return outcome;
    }
    static std::optional<RegistryValue> Value(const std::optional<NodeRef>& node) {
        return node ? std::optional<RegistryValue>({*node, "Name"}) : std::nullopt;
    }

    NodeHeartbeats nodes_{kSelf};
    RegistryMirror mirror_;
};

TEST_F(RegistryMirrorTest, TheFirstSnapshotToldOnlyEntriesOfLiveNodesAndClearsTheRest) {
    RegistryMirror::Outcome outcome;
    mirror_.Loaded(Registry::kRooms, "a", Value(kLive.ref), 10, nodes_, outcome);
    mirror_.Loaded(Registry::kRooms, "b", Value(NodeRef{"self", 0xdead}), 11, nodes_, outcome);
    mirror_.Loaded(Registry::kRooms, "c", std::nullopt, 12, nodes_, outcome);
    ASSERT_EQ(outcome.reports.size(), 1u);
    EXPECT_EQ(outcome.reports[0].key, "a");
    EXPECT_EQ(outcome.reports[0].entry->revision, 10u);
    ASSERT_EQ(outcome.clears.size(), 1u);
    EXPECT_EQ(outcome.clears[0].key, "b");
    EXPECT_EQ(outcome.clears[0].revision, 11u);
}

TEST_F(RegistryMirrorTest, AnOverwriteIsToldAsTheNewEntryAndAClearOnlyWhenSomethingWasTold) {
    Write("k", kLive.ref, 1);
    const auto over = Write("k", kSelf.ref, 2);
    ASSERT_EQ(over.reports.size(), 1u);
    EXPECT_EQ(over.reports[0].entry->node, kSelf.ref);
    EXPECT_EQ(Write("k", std::nullopt, 3).reports.size(), 1u);
    EXPECT_TRUE(Write("k", std::nullopt, 4).reports.empty());
}

// After a reconnect the watchers read the buckets anew.
TEST_F(RegistryMirrorTest, ARevisionSeenAlreadyChangesNothing) {
    Write("k", kLive.ref, 5);
    EXPECT_TRUE(Write("k", kLive.ref, 5).reports.empty());
    EXPECT_TRUE(Write("k", kSelf.ref, 4).reports.empty());
    EXPECT_EQ(Write("k", kSelf.ref, 6).reports.size(), 1u);
}

TEST_F(RegistryMirrorTest, AnEntryOfANodeNotHeardYetWaitsForItsFirstBeat) {
    const auto held = Write("k", kUnheard, 1);
    EXPECT_TRUE(held.reports.empty());
    EXPECT_TRUE(held.clears.empty());
    nodes_.Heard({{kUnheard, "10.0.0.3"}, false}, kT0);
    RegistryMirror::Outcome up;
    mirror_.NodeUp(kUnheard, up);
    ASSERT_EQ(up.reports.size(), 1u);
    EXPECT_EQ(up.reports[0].entry->node, kUnheard);
}

TEST_F(RegistryMirrorTest, AnEntryHeldTooLongIsCleared) {
    Write("k", kUnheard, 7);
    RegistryMirror::Outcome early;
    mirror_.ExpireHeld(kT0 + 3s, early);
    EXPECT_TRUE(early.clears.empty());
    RegistryMirror::Outcome late;
    mirror_.ExpireHeld(kT0 + 3001ms, late);
    ASSERT_EQ(late.clears.size(), 1u);
    EXPECT_EQ(late.clears[0].revision, 7u);
}

TEST_F(RegistryMirrorTest, ADeadNodesEntriesAreClearedAtTheirRevisionsUntold) {
    Write("a", kLive.ref, 1);
    Write("b", kSelf.ref, 2);
    Write("c", kLive.ref, 3);
    RegistryMirror::Outcome down;
    mirror_.NodeDown(kLive.ref, down);
    EXPECT_TRUE(down.reports.empty());
    ASSERT_EQ(down.clears.size(), 2u);
    EXPECT_TRUE(Write("a", std::nullopt, 4).reports.empty());
    nodes_.Expire(kT0 + 10s);
    const auto late = Write("d", kLive.ref, 5);
    EXPECT_TRUE(late.reports.empty());
    ASSERT_EQ(late.clears.size(), 1u);
}

}  // namespace
