/*
 * Checks who hears when a user logs on (101) or off (102), using several clients of one server at
 * a time. Next takes one expected message, while Drain returns whatever came before the answer to
 * a probe, so an empty result shows that nothing was sent. Resetting a client destroys its socket,
 * which the server reports as a log-off.
 */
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

    // The new session is made before the assignment destroys the old client. It sends no 8, so the
    // 102 that follows can only come from the stored list.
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

TEST_F(TovrinTest, PresenceFollowsTheLatestBuddiesOfEachSession) {
    auto ann = LoggedOn("ann");
    auto bob = LoggedOn("bob");
    auto cid = LoggedOn("cid");
    bob->Send("8#@&#ann#@&#");
    bob->Next();
    bob->Send("8#@&#CID#@&#");
    bob->Next();
    ann.reset();
    cid.reset();
    // The second 8 replaced the first list, so ann's log-off goes unreported.
    EXPECT_EQ(bob->Drain(), Messages{"102#@&#cid"});

    // The stored buddy is loaded at each log-on; a session that ended watches no more.
    ann = LoggedOn("ann");
    bob->Send("10#@&#ann");
    // Answered once stored: log-ons read beside writes, so one that came sooner could miss it.
    EXPECT_EQ(bob->Next(), "101#@&#ann");
    ann->Drain();
    bob = LoggedOn("bob");
    bob = LoggedOn("bob");
    bob->Drain();
    ann.reset();
    // Both earlier sessions of bob had ann as buddy, yet one log-off must give exactly one 102.
    EXPECT_EQ(bob->Drain(), Messages{"102#@&#ann"});
}
