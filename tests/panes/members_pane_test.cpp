#include <gtest/gtest.h>

#include "buddy_session_fixture.h"
#include "panes/caption_static.h"

namespace {

class MembersPaneTest : public ::testing::Test, public BuddySessionFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(LogOn()); }
};

TEST_F(MembersPaneTest, FollowsTheRoomAsTheServerReportsIt) {
    members.SetMembersCaption(QStringLiteral("Waiting..."));
    members.AddMember(QStringLiteral("stale"));
    ASSERT_TRUE(Serve("105#@&#Anna!(^)!10.0.0.5#@&#Ann!(^)!10.0.0.6"));
    EXPECT_EQ(members.membersCaption()->text(), "Members In Room :");
    EXPECT_EQ(members.membersList()->RowTexts(), (QStringList{"Anna", "Ann"}));

    ASSERT_TRUE(Serve("106#@&#<b>eve</b>#@&#10.0.0.7"));
    ASSERT_TRUE(Serve("107#@&#ann"));
    ASSERT_TRUE(Serve("107#@&#nobody"));
    EXPECT_EQ(members.membersList()->RowTexts(), (QStringList{"Anna", "<b>eve</b>"}));
}

TEST_F(MembersPaneTest, MenuCommandsActOnTheFirstSelectedRowOnly) {
    QSignalSpy buddyRequests(&members, &CMembersPane::addBuddyRequested);
    QSignalSpy complaints(&members, &CMembersPane::complaintRequested);
    members.AddMember(QStringLiteral("bob"));
    members.AddMember(QStringLiteral("carol"));

    members.AddSelectedAsBuddy();
    members.PostComplaintOnSelected();
    EXPECT_EQ(buddyRequests.count() + complaints.count(), 0);

    members.membersList()->selectAll();
    members.PostComplaintOnSelected();
    ASSERT_EQ(complaints.count(), 1);
    EXPECT_EQ(complaints.first().first().toString(), "bob");
}

TEST_F(MembersPaneTest, TheUserMenuOpensOnlyForAPointerRequestInsideTheList) {
    QWidget* viewport = members.membersList()->viewport();
    const QStringList userMenu = {"Add buddy to list", "Post Compaint Against User",
                                  "Im User (greyed)"};
    EXPECT_EQ(MenuOpenedBy(viewport, QContextMenuEvent::Mouse, QPoint(5, 5)), userMenu);
    EXPECT_TRUE(MenuOpenedBy(viewport, QContextMenuEvent::Keyboard, QPoint(5, 5)).isEmpty());
    EXPECT_TRUE(
        MenuOpenedBy(members.membersCaption(), QContextMenuEvent::Mouse, QPoint(2, 2)).isEmpty());
}

}  // namespace
