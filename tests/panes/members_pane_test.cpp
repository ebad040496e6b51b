/*
 * Drives the members pane in two ways, through server messages passed to Serve() and through
 * direct calls, mouse clicks and keys. The results are read from the row texts and from signal
 * spies on the pane's two requests. Server messages need the log-on that SetUp() performs first.
 */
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
    // Message 105 replaces the list, so the stale row goes. Each entry holds a name and an address
    // divided by !(^)!, and the row shows the name alone.
    ASSERT_TRUE(Serve("105#@&#Anna!(^)!10.0.0.5#@&#Ann!(^)!10.0.0.6"));
    EXPECT_EQ(members.membersCaption()->text(), "Members In Room :");
    EXPECT_EQ(members.membersList()->RowTexts(), (QStringList{"Anna", "Ann"}));

    ASSERT_TRUE(Serve("106#@&#<b>eve</b>#@&#10.0.0.7"));
    // Names are matched whole and without regard to case: "ann" removes "Ann" but leaves "Anna".
    // An unknown name changes nothing.
    ASSERT_TRUE(Serve("107#@&#ann"));
    ASSERT_TRUE(Serve("107#@&#nobody"));
    EXPECT_EQ(members.membersList()->RowTexts(), (QStringList{"Anna", "<b>eve</b>"}));
}

TEST_F(MembersPaneTest, OnAnEmptyPlaceTheMenuActsOnTheFirstSelectedRowIfAny) {
    QSignalSpy buddyRequests(&members, &CMembersPane::addBuddyRequested);
    QSignalSpy complaints(&members, &CMembersPane::complaintRequested);
    members.AddMember(QStringLiteral("bob"));
    members.AddMember(QStringLiteral("carol"));
    QWidget* viewport = members.membersList()->viewport();
    // Five pixels above the lower edge, a place that the two rows must not reach.
    const QPoint belowTheRows(20, viewport->height() - 5);

    for (const QString& entry : {"Add buddy to list", "Post Compaint Against User"}) {
        EXPECT_TRUE(ChooseFromMenuOpenedBy([&] { RightClick(viewport, belowTheRows); }, entry));
    }
    // The menu opens and its entries can be chosen, but with no row selected neither request is
    // sent.
    EXPECT_EQ(buddyRequests.count() + complaints.count(), 0);

    members.membersList()->selectAll();
    EXPECT_TRUE(ChooseFromMenuOpenedBy([&] { RightClick(viewport, belowTheRows); },
                                       QStringLiteral("Post Compaint Against User")));
    // Two rows are selected, yet one complaint goes out, for bob in the first row.
    ASSERT_EQ(complaints.count(), 1);
    EXPECT_EQ(complaints.first().first().toString(), "bob");
}

TEST_F(MembersPaneTest, TheMenuActsOnTheMemberItOpenedForEvenWhenTheMemberLeaves) {
    QSignalSpy buddyRequests(&members, &CMembersPane::addBuddyRequested);
    ASSERT_TRUE(Serve("105#@&#bob!(^)!10.0.0.5#@&#carol!(^)!10.0.0.6"));
    // Once bob has left, row 0 holds carol. The request must therefore carry the name the menu was
    // opened for, not whatever stands in that row when the entry is chosen.
    EXPECT_TRUE(ChooseFromMenuOpenedBy(
        [this] { RightClick(members.membersList()->viewport(), MemberRowCentre(0)); },
        QStringLiteral("Add buddy to list"), [this] { Serve("107#@&#bob"); }));
    EXPECT_EQ(members.membersList()->RowTexts(), QStringList{"carol"});
    ASSERT_EQ(buddyRequests.count(), 1);
    EXPECT_EQ(buddyRequests.first().first().toString(), "bob");
}

TEST_F(MembersPaneTest, MenuKeyAndShiftF10OpenTheUserMenuForTheCurrentRow) {
    QSignalSpy complaints(&members, &CMembersPane::complaintRequested);
    members.AddMember(QStringLiteral("bob"));
    members.AddMember(QStringLiteral("carol"));
    CInfoListCtrl* list = members.membersList();
    // Row 1 is made current so that the result, carol, differs from what the first row would give.
    list->setCurrentIndex(list->model()->index(1, 0));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& menuKey : keys) {
        EXPECT_TRUE(
            ChooseFromMenuOpenedBy([&] { QTest::keyClick(list, menuKey.key, menuKey.modifiers); },
                                   QStringLiteral("Post Compaint Against User")))
            << menuKey.key;
    }
    ASSERT_EQ(complaints.count(), 2);
    EXPECT_EQ(complaints.at(1).first().toString(), "carol");
}

TEST_F(MembersPaneTest, TheUserMenuOpensOnlyForAPointerRequestInsideTheList) {
    QWidget* viewport = members.membersList()->viewport();
    const QStringList userMenu = {"Add buddy to list", "Post Compaint Against User",
                                  "Im User (greyed)"};
    EXPECT_EQ(MenuOpenedBy(viewport, QContextMenuEvent::Mouse, QPoint(5, 5)), userMenu);
    // Same widget and same point as the request before, so it is the keyboard reason alone that
    // keeps the menu shut here.
    EXPECT_TRUE(MenuOpenedBy(viewport, QContextMenuEvent::Keyboard, QPoint(5, 5)).isEmpty());
    EXPECT_TRUE(
        MenuOpenedBy(members.membersCaption(), QContextMenuEvent::Mouse, QPoint(2, 2)).isEmpty());
}

}  // namespace
