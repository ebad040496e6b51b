// The chat as one node serves it, with its users on one node of the service or spread over
// all three: each scenario expects the same answers either way.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "tests/nodes/service_test.h"

namespace {

struct Placement {
    std::string name;
    // Node indexes count from 0. NodeOf looks names up with at(), which throws for a missing name,
    // so a user added to a scenario needs an entry in both placements.
    std::map<std::string, std::size_t> nodeOf;  // by user name
};

void PrintTo(const Placement& placement, std::ostream* out) {
    *out << placement.name;
}

const Placement kOneNode{"AllOnOneNode",
                         {{"ann", 0}, {"bob", 0}, {"carol", 0}, {"dave", 0}, {"erin", 0}}};
// Carol sits alone on node 2 here, so NodeOf(kCarol) serves the scenarios below as "another node"
// for bob, dave and erin. In kOneNode the same call gives node 0, and the scenario runs unchanged.
const Placement kSpread{"SpreadOverThreeNodes",
                        {{"ann", 0}, {"bob", 1}, {"carol", 2}, {"dave", 0}, {"erin", 1}}};

// ServiceTest already brings the gtest fixture, so the placement comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SameAnswersTest : public ServiceTest, public ::testing::WithParamInterface<Placement> {
  protected:
    std::size_t NodeOf(const TestUser& user) const { return GetParam().nodeOf.at(user.name); }

    // Hides the base class's LogOn, which takes a node. A scenario that puts a user somewhere
    // other than its placed node has to call ServiceTest::LogOn by its full name.
    std::unique_ptr<ChatTestClient> LogOn(const TestUser& user, Messages* greeting = nullptr) {
        return ServiceTest::LogOn(user, NodeOf(user), greeting);
    }

    // The joiner asks for the owner's room, which every member sees it enter with its
    // address; members lists the room's members before the joiner.
    void Admit(ChatTestClient& owner, ChatTestClient& joiner, const TestUser& who,
               const std::string& room, const Messages& members) {
        joiner.Send("2#@&#" + room);
        ASSERT_EQ(owner.NextWithCode("111"), "111#@&#" + who.name);
        owner.Send("16#@&#YES#@&#" + who.name);
        // The expected list keeps the order of entry with the joiner last: with ann inside and bob
        // joining it is 105, ann's member text, then bob's.
        std::string list = "105";
        for (const std::string& member : members) {
            list += "#@&#" + member;
        }
        EXPECT_EQ(joiner.NextWithCode("105"), list + "#@&#" + who.member());
        // Only the owner's 106 is read here. Other members get one too, which stays in their
        // streams until the scenario reads it.
        EXPECT_EQ(owner.NextWithCode("106"),
                  "106#@&#" + who.name + "#@&#" + who.address.toStdString());
    }
};

TEST_P(SameAnswersTest, ARoomIsAnnouncedAdmitsWithTheOwnersYesCarriesLinesToMembersAndCloses) {
    auto ann = LogOn(kAnn);
    auto bob = LogOn(kBob);
    auto carol = LogOn(kCarol);
    auto erin = LogOn(kErin);
    ann->Send("3#@&#Lobby");
    // Plain Next pins the order for the creator: the announcement of the room comes before its
    // member list.
    EXPECT_EQ(ann->Next(), "109#@&#Lobby");
    EXPECT_EQ(ann->Next(), "105#@&#" + kAnn.member());
    for (auto* other : {bob.get(), carol.get(), erin.get()}) {
        ASSERT_EQ(other->NextWithCode("109"), "109#@&#Lobby");
    }
    // The room is asked for as "lobby" and then "LOBBY", so both joins succeed only if room names
    // match without regard to case.
    ASSERT_NO_FATAL_FAILURE(Admit(*ann, *bob, kBob, "lobby", {kAnn.member()}));
    ASSERT_NO_FATAL_FAILURE(Admit(*ann, *carol, kCarol, "LOBBY", {kAnn.member(), kBob.member()}));
    EXPECT_EQ(bob->NextWithCode("106"), "106#@&#carol#@&#127.0.1.3");

    // The text itself contains the field separator and must still arrive whole, at the sender as
    // well as at the other members.
    bob->Send("18#@&#hi#@&#there");
    for (auto* member : {ann.get(), bob.get(), carol.get()}) {
        EXPECT_EQ(member->NextWithCode("113"), "113#@&#bob#@&#hi#@&#there");
    }
    EXPECT_EQ(Quiet(*erin), Messages{});

    // Creating a room takes carol out of Lobby, which the members who stay hear as a 107.
    carol->Send("3#@&#Den");
    for (auto* stayer : {ann.get(), bob.get()}) {
        EXPECT_EQ(stayer->NextWithCode("107"), "107#@&#carol");
    }
    EXPECT_EQ(erin->NextWithCode("109"), "109#@&#Den");

    // Destroying ann's client ends her connection. She owns Lobby, so the room closes, and the 116
    // also reaches erin, who was never in it, and carol, who has moved to Den.
    ann.reset();
    for (auto* other : {bob.get(), carol.get(), erin.get()}) {
        EXPECT_EQ(other->NextWithCode("116"), "116#@&#Lobby");
    }
    // Bob is in no room now, so his line comes back to nobody, himself included.
    bob->Send("18#@&#anyone?");
    EXPECT_EQ(Quiet(*bob), Messages{});
    EXPECT_EQ(Quiet(*carol), Messages{});
}

TEST_P(SameAnswersTest, AJoinerRefusedOrLeftUnansweredByTheOwnerIsRejected) {
    auto ann = LogOn(kAnn);
    auto bob = LogOn(kBob);
    auto carol = LogOn(kCarol);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(bob->NextWithCode("109"), "109#@&#Lobby");
    ASSERT_EQ(carol->NextWithCode("109"), "109#@&#Lobby");
    // Ann's own 109 and 105 from creating Lobby are still unread; left there, they would be what
    // the Next below returns instead of the 111.
    ann->Drain();

    bob->Send("2#@&#Lobby");
    ASSERT_EQ(ann->Next(), "111#@&#bob");
    ann->Send("16#@&#NO#@&#BOB");
    EXPECT_EQ(bob->Next(), "112");
    bob->Send("18#@&#let me in");
    EXPECT_EQ(Quiet(*bob), Messages{});
    EXPECT_EQ(Quiet(*ann), Messages{});

    // Across nodes the refusal comes from the room's home and the close from the registry, in
    // either order; the client takes both orders alike.
    carol->Send("2#@&#Lobby");
    ASSERT_EQ(ann->Next(), "111#@&#carol");
    // By creating Den the owner leaves Lobby with carol's request still open. Lobby closes, and
    // carol must get her 112 although nobody answered her.
    ann->Send("3#@&#Den");
    Messages heard = Quiet(*carol);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (Messages{"109#@&#Den", "112", "116#@&#Lobby"}));
}

TEST_P(SameAnswersTest, TwoCreatingOneNameAtOnceGiveItToOneAndTellTheOtherItIsTaken) {
    auto ann = LogOn(kAnn);
    auto bob = LogOn(kBob);
    ann->Send("3#@&#Twin");
    bob->Send("3#@&#twin");
    // Either user may win, so only the two codes are compared, without their order: 105 for the
    // one who got the room, 115 for the other. "Twin" and "twin" count as one name.
    const std::multiset<std::string> answers = {NextWithCodeIn(*ann, {"105", "115"}).substr(0, 3),
                                                NextWithCodeIn(*bob, {"105", "115"}).substr(0, 3)};
    EXPECT_EQ(answers, (std::multiset<std::string>{"105", "115"}));
}

TEST_P(SameAnswersTest, JoinBuddyReachesTheBuddysRoomOrSaysTheBuddyIsInNone) {
    auto ann = LogOn(kAnn);
    auto bob = LogOn(kBob);
    auto carol = LogOn(kCarol);
    auto dave = LogOn(kDave);
    auto erin = LogOn(kErin);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(carol->NextWithCode("109"), "109#@&#Lobby");
    ASSERT_EQ(bob->NextWithCode("109"), "109#@&#Lobby");
    ASSERT_NO_FATAL_FAILURE(Admit(*ann, *bob, kBob, "Lobby", {kAnn.member()}));

    ASSERT_TRUE(WaitUntilOnline(*carol, "bob"));
    // The request names the buddy, not the room, yet the owner is asked with the same 111 as for a
    // direct join.
    carol->Send("17#@&#BOB");
    EXPECT_EQ(ann->NextWithCode("111"), "111#@&#carol");
    ann->Send("16#@&#YES#@&#CAROL");
    EXPECT_EQ(carol->NextWithCode("105"),
              "105#@&#" + kAnn.member() + "#@&#" + kBob.member() + "#@&#" + kCarol.member());

    // An unknown user gets the same 114, as "nobody" shows below. Without this wait the answer
    // could come from erin not being seen yet, rather than from her being in no room.
    ASSERT_TRUE(WaitUntilOnline(*dave, "erin"));
    dave->Send("17#@&#erin");
    EXPECT_EQ(dave->NextWithCode("114"), "114#@&#erin");
    dave->Send("17#@&#nobody");
    EXPECT_EQ(dave->NextWithCode("114"), "114#@&#nobody");
}

TEST_P(SameAnswersTest, BuddiesSeeEachOtherComeAndGoWhereverTheyLogOn) {
    auto ann = LogOn(kAnn);
    ann->Send("10#@&#bob");
    EXPECT_EQ(ann->Next(), "102#@&#bob");
    auto bob = LogOn(kBob);
    EXPECT_EQ(ann->NextWithCode("101"), "101#@&#bob");
    ann->Send("8#@&#bob#@&#zed");
    EXPECT_EQ(ann->NextWithCode("103"), "103#@&#bob<CF>YES#@&#zed<CF>NO");

    bob.reset();
    EXPECT_EQ(ann->NextWithCode("102"), "102#@&#bob");
    // When spread, bob returns on node 2 instead of node 1, and ann must hear of him just the
    // same.
    bob = ServiceTest::LogOn(kBob, NodeOf(kCarol));
    EXPECT_EQ(ann->NextWithCode("101"), "101#@&#bob");
    bob->Send("10#@&#ann");
    EXPECT_EQ(ann->NextWithCode("100"), "100#@&#bob");
    EXPECT_EQ(bob->NextWithCode("101"), "101#@&#ann");
    bob->Send("19#@&#ann");
    EXPECT_EQ(ann->NextWithCode("117"), "117#@&#bob");
}

TEST_P(SameAnswersTest, ThreeComplainersBanTheAccusedWhoIsClosedAndRefusedEverywhere) {
    auto erin = LogOn(kErin);
    std::vector<std::unique_ptr<ChatTestClient>> complainers;
    for (const TestUser* complainer : {&kAnn, &kCarol, &kDave}) {
        complainers.push_back(LogOn(*complainer));
        ASSERT_TRUE(WaitUntilOnline(*complainers.back(), "erin"));
        complainers.back()->Send("1001#@&#nudism#@&##@&#ERIN");
        // The notice carries the running count of complaints: 1, 2, then 3, the last followed by
        // the 1007 and the close.
        EXPECT_EQ(erin->NextWithCode("2000"), "2000#@&#" + std::to_string(complainers.size()));
    }
    EXPECT_EQ(erin->Next(), "1007");
    EXPECT_TRUE(erin->WaitForClose());

    // When spread, this is not the node erin was banned on, so the refusal has to hold across
    // nodes. The 1007 is the whole answer, with no greeting before it.
    auto returning = Connect(kErin, NodeOf(kCarol));
    EXPECT_EQ(returning->LogOn("erin", kErin.password()), Messages{"1007"});
    EXPECT_TRUE(returning->WaitForClose());
}

TEST_P(SameAnswersTest, ASecondLogOnElsewhereClosesTheFirstWithANotice) {
    auto ann = LogOn(kAnn);
    auto first = LogOn(kBob);
    ASSERT_TRUE(WaitUntilOnline(*ann, "bob"));
    auto second = ServiceTest::LogOn(kBob, NodeOf(kCarol));
    EXPECT_EQ(first->NextWithCode("1000"), "1000#@&#You logged on from another place");
    EXPECT_TRUE(first->WaitForClose());

    ann->Send("10#@&#bob");
    EXPECT_EQ(second->NextWithCode("100"), "100#@&#ann");
    const Messages heard = Quiet(*ann);
    ASSERT_FALSE(heard.empty());
    // The last word on bob must be that he is online: closing his first connection must not leave
    // him shown as gone.
    EXPECT_EQ(heard.back(), "101#@&#bob");
    EXPECT_TRUE(second->connected());
}

TEST_P(SameAnswersTest, TheRoomListAtLogOnHoldsEveryRoomInTheOrderMade) {
    auto ann = LogOn(kAnn);
    auto bob = LogOn(kBob);
    auto carol = LogOn(kCarol);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(carol->NextWithCode("109"), "109#@&#Lobby");
    bob->Send("3#@&#Den");
    // Waiting for each 109 before going on fixes the order of creation. Carol does the waiting
    // because dave logs on at her node, which has then announced both rooms.
    ASSERT_EQ(carol->NextWithCode("109"), "109#@&#Den");
    Messages greeting;
    auto dave = ServiceTest::LogOn(kDave, NodeOf(kCarol), &greeting);
    ASSERT_FALSE(greeting.empty());
    EXPECT_EQ(greeting.back(), "001#@&#Lobby#@&#Den");
}

// Each user is given every node's public address, starting at one that depends on the name,
// so that a node's users who must log on again spread over the others.
TEST_P(SameAnswersTest, ServerHostsListEveryNodeStartingAtAPlaceOfTheName) {
    const std::array<std::string, ThreeNodeService::kNodes> ring = {"127.0.0.11", "127.0.0.12",
                                                                    "127.0.0.13"};
    std::set<std::string> starts;
    for (const TestUser* user : {&kAnn, &kBob, &kCarol, &kDave, &kErin}) {
        Messages greeting;
        auto client = LogOn(*user, &greeting);
        const auto hosts = std::find_if(greeting.begin(), greeting.end(),
                                        [](const auto& m) { return m.rfind("119#@&#", 0) == 0; });
        ASSERT_NE(hosts, greeting.end()) << user->name;
        const Messages fields = FieldsOf(*hosts);
        ASSERT_EQ(fields.size(), ring.size()) << *hosts;
        const auto start =
            std::size_t(std::find(ring.begin(), ring.end(), fields[0]) - ring.begin());
        for (std::size_t k = 0; k < ring.size(); ++k) {
            EXPECT_EQ(fields[k], ring[(start + k) % ring.size()]) << *hosts;
        }
        starts.insert(fields[0]);
    }
    // Five names must give at least two different starting nodes; one shared start would send them
    // all to the same node.
    EXPECT_GT(starts.size(), 1u);
}

// The placement's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Placements, SameAnswersTest, ::testing::Values(kOneNode, kSpread),
                         [](const auto& info) { return info.param.name; });

}  // namespace
