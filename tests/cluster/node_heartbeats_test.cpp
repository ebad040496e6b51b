#include <gtest/gtest.h>

#include "server/node_heartbeats.h"

namespace {

using namespace std::chrono_literals;

const LiveNode kSelf{{"self", 1}, "10.0.0.1"};
const LiveNode kOther{{"other", 5}, "10.0.0.2"};
const NodeHeartbeats::Clock::time_point kT0{};

Heartbeat Beat(const LiveNode& node, bool leaving = false) {
    return {node, leaving};
}

TEST(NodeHeartbeats, ANodeIsLiveFromItsFirstBeatUntilItMissesThreeSeconds) {
    NodeHeartbeats nodes(kSelf);
    const auto first = nodes.Heard(Beat(kOther), kT0);
    ASSERT_TRUE(first.up);
    EXPECT_EQ(first.up->ref, kOther.ref);
    EXPECT_FALSE(nodes.Heard(Beat(kOther), kT0 + 1s).up);
    EXPECT_TRUE(nodes.Expire(kT0 + 4s).empty());
    ASSERT_EQ(nodes.Live().size(), 2u);
    EXPECT_EQ(nodes.Live()[0].ref, kOther.ref);  // by id
    EXPECT_EQ(nodes.Expire(kT0 + 4001ms), std::vector<NodeRef>{kOther.ref});
    EXPECT_FALSE(nodes.IsLive(kOther.ref));
}

TEST(NodeHeartbeats, ARunThatEndedStaysDeadWhateverLateBeatsCome) {
    NodeHeartbeats nodes(kSelf);
    nodes.Heard(Beat(kOther), kT0);
    const auto left = nodes.Heard(Beat(kOther, true), kT0 + 1s);
    EXPECT_EQ(left.down, kOther.ref);
    EXPECT_FALSE(nodes.Heard(Beat(kOther), kT0 + 2s).up);
    EXPECT_TRUE(nodes.IsDeclaredDead(kOther.ref));

    const LiveNode again{{"other", 6}, "10.0.0.2"};
    EXPECT_TRUE(nodes.Heard(Beat(again), kT0 + 3s).up);
    const LiveNode third{{"other", 7}, "10.0.0.2"};
    const auto restarted = nodes.Heard(Beat(third), kT0 + 4s);
    EXPECT_EQ(restarted.down, again.ref);
    ASSERT_TRUE(restarted.up);
    EXPECT_EQ(restarted.up->ref, third.ref);
    EXPECT_FALSE(nodes.Heard(Beat(again), kT0 + 5s).up);
}

TEST(NodeHeartbeats, ItsOwnIdFromAnotherRunIsNotANode) {
    NodeHeartbeats nodes(kSelf);
    EXPECT_FALSE(nodes.idTakenElsewhere());
    EXPECT_FALSE(nodes.Heard(Beat({{"self", 2}, "10.0.0.9"}), kT0).up);
    EXPECT_TRUE(nodes.idTakenElsewhere());
    nodes.Heard(Beat(kOther), kT0);
    nodes.Rejoin({{"self", 3}, "10.0.0.1"});
    EXPECT_FALSE(nodes.IsLive(kOther.ref));
    EXPECT_TRUE(nodes.IsDeclaredDead(kSelf.ref));
    EXPECT_TRUE(nodes.Heard(Beat(kOther), kT0 + 1s).up);
}

TEST(NodeHeartbeats, ALateBeatOfItsOwnEarlierRunDoesNotCountAsAnotherProcess) {
    NodeHeartbeats nodes(kSelf);
    nodes.Rejoin({{"self", 3}, "10.0.0.1"});
    nodes.Heard(Beat(kSelf), kT0);
    EXPECT_FALSE(nodes.idTakenElsewhere());
}

}  // namespace
