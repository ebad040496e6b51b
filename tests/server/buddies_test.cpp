#include <gtest/gtest.h>

#include "server_fixture.h"

using Messages = std::vector<std::string>;

TEST_F(TovrinTest, BuddyListIsAnsweredWithEachBuddysState) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    bob->Send("8#@&#ANN#@&#cid#@&#");
    EXPECT_EQ(bob->Next(), "103#@&#ANN<CF>YES#@&#cid<CF>NO");
    bob->Send("7#@&#ann#@&#");
    EXPECT_TRUE(bob->Drain().empty());
}

TEST_F(TovrinTest, LogOnAndLogOffReachThoseWhoHaveTheUserAsBuddy) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");
    bob->Send("8#@&#ann#@&#");
    bob->Next();

    ann.reset();
    EXPECT_EQ(bob->Next(), "102#@&#ann");
    ann = LoggedOn("ann");
    EXPECT_EQ(bob->Drain(), Messages{"101#@&#ann"});
    EXPECT_TRUE(cid->Drain().empty());
}

TEST_F(TovrinTest, AddBuddyIsStoredAndRemoveBuddyTellsTheBuddy) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto dan = LoggedOn("dan");
    dan->Send("8#@&#ann#@&#");
    dan->Next();
    SignUp(server_->port(), "cid", "pw");
    bob->Send("10#@&#ann");
    EXPECT_EQ(ann->Next(), "100#@&#bob");
    EXPECT_EQ(bob->Next(), "101#@&#ann");
    bob->Send("10#@&#cid");
    EXPECT_EQ(bob->Next(), "102#@&#cid");

    bob = LoggedOn("bob");
    ann.reset();
    EXPECT_EQ(bob->Next(), "102#@&#ann");

    ann = LoggedOn("ann");
    bob->Drain();
    bob->Send("19#@&#ANN");
    EXPECT_EQ(ann->Next(), "117#@&#bob");
    dan->Drain();
    ann.reset();
    EXPECT_EQ(dan->Next(), "102#@&#ann");
    EXPECT_TRUE(bob->Drain().empty());
}
