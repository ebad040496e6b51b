// Users spread over three nodes of one service see what they would see on one node.
#include <gtest/gtest.h>

#include <set>

#include "server/node_kinds.h"
#include "server/node_message.h"
#include "service_nodes.h"

namespace {

// Builds the form in which one member stands in a 105 list: the name, the separator "!(^)!" and
// the address the client itself reports. Taking the address from the client keeps the expected
// texts right whatever address LogOn gives it.
std::string Entry(const std::string& name, const RecordingClient& client) {
    return name + "!(^)!" + client.peerAddress();
}

// Each test gets its own three nodes and types raw protocol lines at the clients. Nothing moves
// between nodes unless the loop runs, so a check either follows a RunUntil for something that must
// come, or a Settle for something that must not.
class ServiceNodesTest : public ::testing::Test {
  protected:
    // The owner at a opens "lobby"; the joiner comes in through the owner's Yes.
    void Seat(RecordingClient& owner, RecordingClient& joiner, const std::string& joinerName) {
        // Request, question and answer cross the nodes one after the other, and each step waits
        // for the one before it. The helper returns void because the ASSERT macros need that, and
        // a failed one leaves only this helper, not the calling test.
        joiner.Type("2#@&#lobby");
        ASSERT_TRUE(nodes.RunUntil([&] { return owner.Got("111", "111#@&#" + joinerName); }));
        // The Yes names the joiner, so it can only be typed once the owner has been asked about
        // that name.
        owner.Type("16#@&#YES#@&#" + joinerName);
        ASSERT_TRUE(nodes.RunUntil([&] { return joiner.Got("105"); }));
    }

    ServiceNodes nodes;
};

TEST_F(ServiceNodesTest, ARoomHomedAtOneNodeServesMembersOfOthers) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    auto& carol = nodes.LogOn("c", "carol");
    ann.Type("3#@&#lobby");
    // Both other nodes must have heard of the room before anyone there asks for it, or Seat would
    // race against the announcement.
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("109", "109#@&#lobby") && carol.Got("109"); }));
    EXPECT_TRUE(ann.Got("105", "105#@&#" + Entry("ann", ann)));

    Seat(ann, bob, "bob");
    // The joiner's list has the owner first and himself last, while the owner gets a 106 for the
    // newcomer alone.
    EXPECT_TRUE(bob.Got("105", "105#@&#" + Entry("ann", ann) + "#@&#" + Entry("bob", bob)));
    EXPECT_TRUE(ann.Got("106", "106#@&#bob#@&#" + bob.peerAddress()));

    // The text holds the field separator itself. It has to arrive whole, so everything after the
    // first separator counts as the line.
    bob.Type("18#@&#hi #@&# there");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("113", "113#@&#bob#@&#hi #@&# there"); }));
    EXPECT_TRUE(bob.Got("113", "113#@&#bob#@&#hi #@&# there"));
    // carol is on a third node and in no room. The 109 she got shows that her node hears of rooms,
    // yet the room's lines must not reach her.
    EXPECT_FALSE(carol.Got("113"));

    // dave logs on after the room was announced, at a node that does not home it, so his list must
    // come from what node c has learned.
    auto& dave = nodes.LogOn("c", "dave");
    EXPECT_TRUE(dave.Got("001", "001#@&#lobby"));

    // Asking for another room takes bob out of this one at once.
    bob.Type("3#@&#den");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("107", "107#@&#bob"); }));
    // ann's 107 and carol's 109 show that the move has reached the other nodes before the next
    // line is typed.
    ASSERT_TRUE(nodes.RunUntil([&] { return carol.Got("109", "109#@&#den"); }));
    // bob still holds the 113 from his own line, which would make the check below fail for the
    // wrong reason.
    bob.Forget();
    ann.Type("18#@&#gone?");
    nodes.Settle();
    EXPECT_FALSE(bob.Got("113"));

    // The owner leaving closes the room for everyone.
    ann.HangUp();
    // carol never sat in lobby: the closing is told to users outside the room too. The exact list
    // erin gets next holds den alone, so lobby is gone from node b as well.
    ASSERT_TRUE(nodes.RunUntil([&] { return carol.Got("116", "116#@&#lobby"); }));
    auto& erin = nodes.LogOn("b", "erin");
    EXPECT_TRUE(erin.Got("001", "001#@&#den"));
}

TEST_F(ServiceNodesTest, ABurstOfLongLinesTravelsWholeInPayloadsTheBusTakes) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    ann.Type("3#@&#lobby");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("109"); }));
    Seat(ann, bob, "bob");
    // 600 lines of over 4000 bytes are about 2.4 million bytes, more than twice the 1 MiB limit
    // checked below, so the burst cannot pass as one payload.
    constexpr int kLines = 600;
    for (int i = 0; i < kLines; ++i) {
        ann.Type("18#@&#" + std::to_string(i) + std::string(4000, 'x'));
    }
    // The count has to be met exactly: a lost line keeps it below 600 until RunUntil gives up.
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Count("113") == kLines; }));
    EXPECT_LE(nodes.hub().largestPayload(), 1024u * 1024u);
}

TEST_F(ServiceNodesTest, TwoNodesCreatingOneNameAtOnceGiveItToOne) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    // The names differ in case only and must count as one. The loop does not run between the two
    // lines, so neither node can have heard of the other's room yet.
    ann.Type("3#@&#Twin");
    bob.Type("3#@&#twin");
    // Each side must have its verdict, 105 or 115, before counting. Which node wins is left open;
    // the sums only demand one winner and one loser.
    ASSERT_TRUE(nodes.RunUntil(
        [&] { return (ann.Got("105") || ann.Got("115")) && (bob.Got("105") || bob.Got("115")); }));
    EXPECT_EQ(ann.Count("105") + bob.Count("105"), 1);
    EXPECT_EQ(ann.Count("115") + bob.Count("115"), 1);
}

TEST_F(ServiceNodesTest, JoinBuddyFindsTheBuddysRoomOnAnyNode) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    auto& carol = nodes.LogOn("c", "carol");
    auto& dave = nodes.LogOn("c", "dave");
    ann.Type("3#@&#lobby");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("109"); }));
    Seat(ann, bob, "bob");

    // Upper case still finds bob. He sits in ann's room, so the question goes to ann, at a node
    // that is neither carol's nor bob's.
    carol.Type("17#@&#BOB");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("111", "111#@&#carol"); }));
    // carol has asked but not been let in, so she sits in no room yet and dave gets the same 114
    // as for an unknown name.
    dave.Type("17#@&#carol");
    ASSERT_TRUE(nodes.RunUntil([&] { return dave.Got("114", "114#@&#carol"); }));
    dave.Type("17#@&#nobody");
    ASSERT_TRUE(nodes.RunUntil([&] { return dave.Got("114", "114#@&#nobody"); }));
}

TEST_F(ServiceNodesTest, BuddiesSeeEachOtherComeAndGoAcrossNodes) {
    auto& ann = nodes.LogOn("a", "ann");
    nodes.LogOn("b", "bob").HangUp();  // so that the account exists
    ann.Type("10#@&#bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("102", "102#@&#bob"); }));

    auto& bob = nodes.LogOn("b", "bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("101", "101#@&#bob"); }));
    // One query about a user on another node and a name nobody has; the 103 answers in the order
    // asked.
    ann.Type("8#@&#bob#@&#zed");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("103"); }));
    EXPECT_TRUE(ann.Got("103", "103#@&#bob<CF>YES#@&#zed<CF>NO"));
    ann.Type("19#@&#bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("117", "117#@&#ann"); }));
    ann.Type("10#@&#bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("100", "100#@&#ann"); }));

    bob.HangUp();
    // The first 102 came when ann added bob while he was away, so only a second one proves that
    // this hang-up was reported.
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Count("102") == 2; }));
}

TEST_F(ServiceNodesTest, ASecondLogOnElsewhereClosesTheFirst) {
    auto& ann = nodes.LogOn("a", "ann");
    nodes.LogOn("b", "bob").HangUp();
    ann.Type("10#@&#bob");
    auto& first = nodes.LogOn("b", "bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("101"); }));

    auto& second = nodes.LogOn("c", "bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return first.closed; }));
    EXPECT_TRUE(first.Got("1000", "1000#@&#You logged on from another place"));
    EXPECT_FALSE(second.closed);
    nodes.Settle();
    // Closing the older connection must not look like bob leaving: a 102 after the 101 would be
    // the last message here. Settle gives it time to arrive.
    EXPECT_EQ(ann.received.back(), "101#@&#bob");
    // The survivor is the one the others reach.
    ann.Type("19#@&#bob");
    ASSERT_TRUE(nodes.RunUntil([&] { return second.Got("117"); }));
}

TEST_F(ServiceNodesTest, ThreeComplainersOnThreeNodesBanAUserOfAnother) {
    auto& eve = nodes.LogOn("b", "eve");
    int complainers = 0;
    for (const char* node : {"a", "b", "c"}) {
        auto& complainer = nodes.LogOn(node, std::string("judge") + node);
        complainer.Type("1001#@&#rude#@&#eve");
        ++complainers;
        // Waiting for each running count before the next complaint makes eve see 1, 2 and 3 in
        // turn, although each complaint enters at another node.
        ASSERT_TRUE(nodes.RunUntil(
            [&] { return eve.Got("2000", "2000#@&#" + std::to_string(complainers)); }));
    }
    ASSERT_TRUE(nodes.RunUntil([&] { return eve.closed; }));
    EXPECT_TRUE(eve.Got("1007"));
}

TEST_F(ServiceNodesTest, AKilledNodesUsersAndRoomsLeaveTheOthers) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    auto& erin = nodes.LogOn("b", "erin");
    auto& frank = nodes.LogOn("c", "frank");
    ann.Type("10#@&#bob");
    ann.Type("3#@&#lobby");
    erin.Type("3#@&#den");
    ASSERT_TRUE(nodes.RunUntil(
        [&] { return frank.Got("109", "109#@&#den") && bob.Got("109", "109#@&#lobby"); }));
    Seat(ann, bob, "bob");
    frank.Type("2#@&#den");
    ASSERT_TRUE(nodes.RunUntil([&] { return erin.Got("111"); }));
    erin.Type("16#@&#YES#@&#frank");
    ASSERT_TRUE(nodes.RunUntil([&] { return frank.Got("105"); }));

    nodes.Kill("b");
    // One condition covers the loss of a room member, a buddy and a room, because the order in
    // which these notices come is not fixed.
    ASSERT_TRUE(nodes.RunUntil([&] {
        return ann.Got("107", "107#@&#bob") && ann.Got("102", "102#@&#bob") &&
               ann.Got("116", "116#@&#den") && frank.Got("116", "116#@&#den");
    }));
    // frank sits nowhere now: his lines go to no room, and lobby still serves.
    frank.Forget();
    frank.Type("18#@&#anyone?");
    auto& gina = nodes.LogOn("c", "gina");
    // The exact text shows that den went with its node while lobby, homed at a, stayed listed at
    // c.
    EXPECT_TRUE(gina.Got("001", "001#@&#lobby"));
    gina.Type("2#@&#lobby");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("111", "111#@&#gina"); }));
}

TEST_F(ServiceNodesTest, ANodeCutOffClosesItsOwnClients) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    bob.Type("10#@&#ann");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("101"); }));
    nodes.CutOff("a");
    // Both sides must react: the cut-off node closes its own client, and the node still connected
    // reports ann as gone.
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.closed && bob.Got("102", "102#@&#ann"); }));
}

TEST_F(ServiceNodesTest, ServerHostsListEveryLiveNodeStartingAtAPlaceOfTheName) {
    std::set<std::string> firsts;
    for (const char* name : {"ann", "bob", "carol", "dave", "erin", "frank"}) {
        const auto& client = nodes.LogOn("a", name);
        ASSERT_TRUE(client.Got("119"));
        const std::string hosts = client.received.at(0);
        for (const char* address : {"127.0.3.1", "127.0.3.2", "127.0.3.3"}) {
            EXPECT_NE(hosts.find(address), std::string::npos) << hosts;
        }
        firsts.insert(hosts.substr(0, hosts.find("#@&#", 8)));
    }
    // Six names must not all start at the same host; which name gets which is not fixed.
    EXPECT_GT(firsts.size(), 1u);
}

TEST_F(ServiceNodesTest, BadRecordsFromAnotherNodeAreDropped) {
    auto& ann = nodes.LogOn("a", "ann");
    auto& bob = nodes.LogOn("b", "bob");
    ann.Type("3#@&#lobby");
    ASSERT_TRUE(nodes.RunUntil([&] { return bob.Got("109"); }));
    Seat(ann, bob, "bob");
    const auto record = [](std::string_view kind, const std::vector<std::string_view>& fields) {
        NodeMessageWriter writer;
        writer.Add(kind, fields);
        return writer.Take();
    };
    // Built from bob's real id, so the records below name a client that node b does have.
    const std::string bobRef = std::to_string(bob.id) + ".1";
    struct Case {
        std::string from, to, payload;
    };
    // Two raw payloads come first, then records made by the real writer whose fields, count, kind
    // or sender are wrong. The last comes from the room's home, so only its text can get it
    // dropped; its explicit length 3 keeps the zero byte, where a plain literal would end at "x".
    const std::vector<Case> cases = {
        {"c", "a", "9999999999:x"},
        {"c", "a", "2:4:join"},
        {"c", "a", record(node_kinds::kJoin, {"7.1", "bad:name", "127.0.0.9", "lobby"})},
        {"c", "a", record(node_kinds::kJoin, {"7.1", "mallory", "127.0.0.9#@&#x", "lobby"})},
        {"c", "a", record(node_kinds::kSay, {"7.1"})},
        {"c", "a", record("nonsense", {})},
        // Only the room's home may hand bob room messages, and only messages for users.
        {"c", "b", record(node_kinds::kDeliver, {"113#@&#ann#@&#forged", bobRef})},
        {"a", "b", record(node_kinds::kToUser, {"bob", "113#@&#ann#@&#forged"})},
        {"a", "b", record(node_kinds::kDeliver, {std::string("x\0y", 3), bobRef})},
    };
    for (const auto& [from, to, payload] : cases) {
        nodes.hub().Inject(from, to, payload);
    }
    nodes.Settle();
    EXPECT_FALSE(bob.Got("113"));
    // The one 111 is from seating bob; neither join record may have added a question.
    EXPECT_EQ(ann.Count("111"), 1);
    // Dropping the records must leave bob seated and both nodes working.
    bob.Type("18#@&#still here");
    ASSERT_TRUE(nodes.RunUntil([&] { return ann.Got("113", "113#@&#bob#@&#still here"); }));
}

}  // namespace
