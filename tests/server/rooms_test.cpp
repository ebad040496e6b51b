#include <gtest/gtest.h>

#include "server_fixture.h"

using Messages = std::vector<std::string>;

TEST_F(TovrinTest, CreatingARoomAnnouncesItAndSeatsTheCreator) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    EXPECT_EQ(ann->Drain(), (Messages{"109#@&#Lounge", "105#@&#ann!(^)!127.0.0.1"}));
    EXPECT_EQ(bob->Drain(), Messages{"109#@&#Lounge"});

    for (const std::string& refused :
         {std::string("LOUNGE"), std::string("a<CF>b"), std::string(33, 'r'), std::string(),
          std::string("Lounge\xe2\x80\xae"), std::string("\xff\xfe")}) {
        bob->Send("3#@&#" + refused);
        EXPECT_EQ(bob->Next(), "115") << refused;
    }
}

TEST_F(TovrinTest, OwnerAdmitsAJoinerAndTheirLinesReachBoth) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    bob->Send("2#@&#lounge");
    EXPECT_EQ(ann->NextWithCode("111"), "111#@&#bob");
    ann->Send("16#@&#YES#@&#BOB");
    EXPECT_EQ(bob->NextWithCode("105"), "105#@&#ann!(^)!127.0.0.1#@&#bob!(^)!127.0.0.1");
    EXPECT_EQ(ann->Next(), "106#@&#bob#@&#127.0.0.1");

    bob->Send("18#@&#hi#@&#there");
    EXPECT_EQ(bob->Next(), "113#@&#bob#@&#hi#@&#there");
    ann->Send("18#@&#hello bob");
    EXPECT_EQ(ann->Drain(), (Messages{"113#@&#bob#@&#hi#@&#there", "113#@&#ann#@&#hello bob"}));
    EXPECT_EQ(bob->Drain(), Messages{"113#@&#ann#@&#hello bob"});
}

TEST_F(TovrinTest, ARepeatedJoinRequestAsksTheOwnerOnce) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    for (const std::string room : {"Lounge", "lounge", "LOUNGE"}) {
        bob->Send("2#@&#" + room);
    }
    bob->Drain();
    EXPECT_EQ(ann->Drain(), Messages{"111#@&#bob"});
    ann->Send("16#@&#YES#@&#BOB");
    EXPECT_EQ(bob->NextWithCode("105"), "105#@&#ann!(^)!127.0.0.1#@&#bob!(^)!127.0.0.1");
}

TEST_F(TovrinTest, OwnerRefusingAJoinerAnswersRejected) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    bob->Send("2#@&#Lounge");
    ann->NextWithCode("111");
    ann->Send("16#@&#NO#@&#BOB");
    EXPECT_EQ(bob->NextWithCode("112"), "112");

    bob->Send("18#@&#let me in");
    EXPECT_TRUE(bob->Drain().empty());
    EXPECT_TRUE(ann->Drain().empty());
    ann->Send("16#@&#YES#@&#BOB");
    EXPECT_TRUE(ann->Drain().empty());
    EXPECT_TRUE(bob->Drain().empty());
}

TEST_F(TovrinTest, OwnerLeavingBeforeAnsweringRejectsTheJoiner) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    bob->Send("2#@&#Lounge");
    ann->NextWithCode("111");
    bob->Drain();
    ann->Send("3#@&#Den");
    ann->Drain();
    EXPECT_EQ(bob->Drain(), (Messages{"112", "116#@&#Lounge", "109#@&#Den"}));
}

TEST_F(TovrinTest, LeavingTellsThoseWhoStayAndTheOwnerLeavingClosesTheRoom) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    cid->Send("2#@&#Lounge");
    ann->NextWithCode("111");
    ann->Send("16#@&#yes#@&#CID");
    cid->NextWithCode("105");
    ann->Drain();
    bob->Drain();

    cid->Send("3#@&#Den");
    cid->Drain();
    EXPECT_EQ(ann->Drain(), (Messages{"107#@&#cid", "109#@&#Den"}));
    EXPECT_EQ(bob->Drain(), (Messages{"107#@&#cid", "109#@&#Den"}));

    ann.reset();
    EXPECT_EQ(bob->NextWithCode("116"), "116#@&#Lounge");
    EXPECT_EQ(cid->NextWithCode("116"), "116#@&#Lounge");
    bob->Send("18#@&#anyone?");
    EXPECT_TRUE(bob->Drain().empty());
}

TEST_F(TovrinTest, TheLastMemberLeavingClosesTheRoom) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->Send("3#@&#Den");
    ann->Drain();
    EXPECT_EQ(bob->Drain(), (Messages{"109#@&#Lounge", "116#@&#Lounge", "109#@&#Den"}));
    SignUp(server_->port(), "cid", "pw");
    EXPECT_EQ(Connect()->LogOn("cid", "pw"), Messages{"001#@&#Den"});
}

TEST_F(TovrinTest, JoinBuddyFollowsTheBuddyOrSaysWhyNot) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    bob->Send("17#@&#ann");
    EXPECT_EQ(bob->Next(), "114#@&#ann");
    bob->Send("17#@&#zed");
    EXPECT_EQ(bob->Next(), "114#@&#zed");
    bob->Send("2#@&#Nowhere");
    EXPECT_EQ(bob->Next(), "112");

    ann->Send("3#@&#Lounge");
    ann->NextWithCode("105");
    bob->Send("17#@&#ANN");
    EXPECT_EQ(ann->NextWithCode("111"), "111#@&#bob");
}

TEST_F(TovrinTest, JoiningAnotherRoomLeavesTheOldOne) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    cid->Send("3#@&#Den");
    cid->NextWithCode("105");
    bob->Send("2#@&#Den");
    cid->NextWithCode("111");
    cid->Send("16#@&#YES#@&#BOB");
    EXPECT_EQ(bob->NextWithCode("105"), "105#@&#cid!(^)!127.0.0.1#@&#bob!(^)!127.0.0.1");
    EXPECT_EQ(ann->NextWithCode("107"), "107#@&#bob");
}

TEST_F(TovrinTest, AClosedRoomsNameIsFreeAgainInAnyCase) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    ann->Send("3#@&#Lounge");
    ann->Send("3#@&#Den");
    ann->Drain();
    bob->Drain();
    bob->Send("3#@&#LOUNGE");
    EXPECT_EQ(bob->NextWithCode("105"), "105#@&#bob!(^)!127.0.0.1");
    ann->Send("2#@&#lounge");
    EXPECT_EQ(bob->Next(), "116#@&#Den");
    EXPECT_EQ(bob->Next(), "111#@&#ann");
    bob->Send("16#@&#YES#@&#ANN");
    bob->Send("2#@&#DEN");
    EXPECT_EQ(bob->NextWithCode("112"), "112");
}

TEST_F(TovrinTest, ANewRoomReachesEveryoneStillLoggedOnAfterOthersLeave) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");
    auto dan = LoggedOn("dan");
    bob.reset();
    ann.reset();
    auto eve = LoggedOn("eve");
    dan->Send("3#@&#Lounge");
    for (auto* client : {cid.get(), eve.get()}) {
        EXPECT_EQ(client->Drain(), Messages{"109#@&#Lounge"});
    }
}

// After a join elsewhere that is refused, say, the client shows no room; a join to the room
// the server still had it in would otherwise wait for ever.
TEST_F(TovrinTest, AJoinToTheRoomOneIsInAnswersItsMembersAgain) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    SeatInRoom(*ann, *bob, "bob", "Lounge");
    const std::string members = "105#@&#ann!(^)!127.0.0.1#@&#bob!(^)!127.0.0.1";
    for (const std::string request : {"2#@&#LOUNGE", "17#@&#Ann", "17#@&#bob"}) {
        bob->Send(request);
        EXPECT_EQ(bob->Next(), members) << request;
    }
    ann->Send("2#@&#Lounge");
    EXPECT_EQ(ann->Next(), members);
    EXPECT_TRUE(ann->Drain().empty());
    bob->Send("18#@&#still here");
    EXPECT_EQ(ann->Next(), "113#@&#bob#@&#still here");
}

namespace {
struct LeavingCase {
    std::string name;
    bool ownerAsks;       // ann, Lounge's owner, asks; otherwise bob, its member
    std::string request;  // cid owns Den; zed does not exist
    bool cidRefuses;
    std::string answer;      // to the one who asked
    std::string stayerSees;  // the other of ann and bob, before any answer
};
}  // namespace

// Whatever the answer, the one who asked is in no room from the moment of asking, as its
// client shows: its old room hears of it at once and its lines reach nobody.
TEST_F(TovrinTest, AskingForAnotherRoomLeavesTheOldOneAtOnce) {
    const std::vector<LeavingCase> cases = {
        {"join refused by the owner", false, "2#@&#Den", true, "112", "107#@&#bob"},
        {"join to no such room", false, "2#@&#Nowhere", false, "112", "107#@&#bob"},
        {"join to a buddy in no room", false, "17#@&#zed", false, "114#@&#zed", "107#@&#bob"},
        {"a room name taken", false, "3#@&#LOUNGE", false, "115", "107#@&#bob"},
        {"the owner's join refused", true, "2#@&#Den", true, "112", "116#@&#Lounge"},
    };
    for (const auto& c : cases) {
        StartServer({});
        auto ann = LoggedOn("ann");
        auto bob = LoggedOn("bob");
        auto cid = LoggedOn("cid");
        SeatInRoom(*ann, *bob, "bob", "Lounge");
        cid->Send("3#@&#Den");
        cid->NextWithCode("105");
        auto& asker = c.ownerAsks ? *ann : *bob;
        auto& stayer = c.ownerAsks ? *bob : *ann;
        asker.Drain();
        stayer.Drain();

        asker.Send(c.request);
        EXPECT_EQ(stayer.NextWithCode(c.stayerSees.substr(0, 3)), c.stayerSees) << c.name;
        if (c.cidRefuses) {
            EXPECT_EQ(cid->NextWithCode("111").substr(0, 3), "111") << c.name;
            cid->Send(std::string("16#@&#NO#@&#") + (c.ownerAsks ? "ANN" : "BOB"));
        }
        EXPECT_EQ(asker.NextWithCode(c.answer.substr(0, 3)), c.answer) << c.name;
        asker.Send("18#@&#anyone?");
        EXPECT_TRUE(asker.Drain().empty()) << c.name;
        for (const std::string& heard : stayer.Drain()) {
            EXPECT_NE(heard.substr(0, 3), "113") << c.name;
        }
    }
}
