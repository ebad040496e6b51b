/*
 * Drives the buddy list through a fake server, real menus and real files, and checks three
 * results: what goes out on the wire, what the files hold and what the tree shows. Serve delivers
 * a server message, and SentBy collects what the client sends while an action runs. In these
 * messages 103 reports states in bulk, 101 and 102 report one buddy online or offline, and 001 is
 * the room list that makes the client read its files again. The client answers with 8 and 7 for
 * the two lists, 10 to add, 19 to remove and 17 to join.
 */
#include <gtest/gtest.h>

#include <QDirIterator>

#include "buddy_session_fixture.h"

namespace {

class BuddyListTest : public ::testing::Test, public BuddySessionFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(LogOn()); }

    void AddMemberAsBuddy(const QString& name) {
        // Clearing first makes the new member row 0, the row that is right-clicked below.
        members.ClearMembers();
        members.AddMember(name);
        ChooseFromMenuOpenedBy(
            [this] { RightClick(members.membersList()->viewport(), MemberRowCentre(0)); },
            QStringLiteral("Add buddy to list"));
    }
};

TEST_F(BuddyListTest, EachRoomListSendsTheBuddyFileOnceInReverseOrderThenTheWatchers) {
    WriteFile(buddyFile(), "bob\r\n\r\ncarol\r\n");
    WriteFile(watcherFile(), "wes\nwanda\n");
    // The second round shows that reading the files again replaces the names and does not add to
    // them. The blank line between bob and carol yields no field, and both kinds of line ending
    // are accepted.
    for (int roomList = 0; roomList < 2; ++roomList) {
        const int before = int(server.received().size());
        ASSERT_TRUE(Serve("001#@&#Lobby"));
        ASSERT_TRUE(server.WaitForMessages(before + 2));
        EXPECT_EQ(server.received().mid(before),
                  (QList<QByteArray>{"8#@&#carol#@&#bob#@&#", "7#@&#wanda#@&#wes#@&#"}));
    }
    EXPECT_EQ(book.buddyNames(), (QStringList{"carol", "bob"}));
}

TEST_F(BuddyListTest, MissingOrEmptyFilesSendNoLists) {
    // The first pass runs with no files on disk. The second has a buddy file with just a blank
    // line and a watcher file of zero bytes, which must count as no names too.
    for (const bool written : {false, true}) {
        if (written) {
            WriteFile(buddyFile(), "\r\n");
            WriteFile(watcherFile(), "");
        }
        EXPECT_TRUE(SentBy([&] {
                        book.SendBuddyList();
                        book.SendWatcherList();
                    }).isEmpty())
            << (written ? "empty files" : "no files");
    }
}

TEST_F(BuddyListTest, ReportedStatesMoveOneEntryPerBuddyBetweenTheGroups) {
    // Names are matched in any case, and the entry takes the spelling of the latest report: dave
    // goes online and then offline as DAVE, while bob leaves the offline group and comes back
    // online as Bob.
    ASSERT_TRUE(Serve("103#@&#ann<CF>YES#@&#bob<CF>NO#@&#dave<CF>yes"));
    ASSERT_TRUE(Serve("101#@&#dave"));
    ASSERT_TRUE(Serve("102#@&#DAVE"));
    ASSERT_TRUE(Serve("101#@&#Bob"));
    EXPECT_EQ(Children(buddies.onlineGroup()), (QStringList{"ann", "Bob"}));
    EXPECT_EQ(Children(buddies.offlineGroup()), QStringList{"DAVE"});
    EXPECT_TRUE(buddies.onlineGroup()->isExpanded());
    EXPECT_TRUE(buddies.offlineGroup()->isExpanded());
    EXPECT_EQ(buddies.buddyTree()->topLevelItemCount(), 2);
}

TEST_F(BuddyListTest, RemoveBuddyRewritesTheFileWithoutTheNameInAnyCase) {
    // Two lines differ only in case and one removal must take out both, while the message to the
    // server carries the name as it was passed in.
    WriteFile(buddyFile(), "bob\r\ncarol\r\nCarol\r\n");
    ASSERT_TRUE(Serve("001#@&#Lobby"));
    ASSERT_TRUE(Serve("103#@&#bob<CF>YES#@&#Carol<CF>NO"));
    EXPECT_EQ(SentBy([&] { buddies.RemoveBuddy("Carol"); }), QList<QByteArray>{"19#@&#Carol"});
    EXPECT_EQ(ReadFile(buddyFile()), "bob\r\n");
    EXPECT_TRUE(Children(buddies.offlineGroup()).isEmpty());
    EXPECT_EQ(book.buddyNames(), QStringList{"bob"});

    // Once removed, the buddy can be added again.
    EXPECT_EQ(SentBy([&] { AddMemberAsBuddy("carol"); }), QList<QByteArray>{"10#@&#carol"});
    EXPECT_EQ(ReadFile(buddyFile()), "bob\r\ncarol\r\n");
}

TEST_F(BuddyListTest, RemoveBuddyWithoutAFileLeavesAnEmptyOne) {
    // The buddy is known from the server's report alone; no buddy file has been written at this
    // point.
    ASSERT_TRUE(Serve("101#@&#bob"));
    EXPECT_EQ(SentBy([&] { buddies.RemoveBuddy("bob"); }), QList<QByteArray>{"19#@&#bob"});
    EXPECT_EQ(ReadFile(buddyFile()), "");
}

TEST_F(BuddyListTest, GroupNodesAreNeitherRemovedNorJoined) {
    // This buddy differs from the online group's title only in case. Removing compares with the
    // titles exactly, so the buddy can go while the group stays; joining ignores case and refuses
    // both.
    ASSERT_TRUE(Serve("101#@&#pals online"));
    for (const QString& group : {QStringLiteral("PALS ONLINE"), QStringLiteral("PALS OFFLINE")}) {
        EXPECT_TRUE(SentBy([&] {
                        buddies.RemoveBuddy(group);
                        buddies.JoinBuddy(group);
                    }).isEmpty())
            << group.toStdString();
    }
    EXPECT_EQ(buddies.buddyTree()->topLevelItemCount(), 2);

    // A buddy named like a group in other letters cannot be joined but can be removed.
    EXPECT_TRUE(SentBy([&] { buddies.JoinBuddy("pals online"); }).isEmpty());
    EXPECT_EQ(SentBy([&] { buddies.RemoveBuddy("pals online"); }),
              QList<QByteArray>{"19#@&#pals online"});
}

TEST_F(BuddyListTest, JoinBuddyLeavesTheRoomUnlessTheBuddyIsInIt) {
    ASSERT_TRUE(Serve("105#@&#ann!(^)!10.0.0.5#@&#Bob!(^)!10.0.0.6"));
    ASSERT_TRUE(Serve("103#@&#bob<CF>YES#@&#carol<CF>YES"));
    // Drops the calls logged during setup, so that the comparison below sees just what the joins
    // caused.
    ui.log.calls.clear();

    // The member list spells the name Bob, so the check for being in the same room ignores case. A
    // refused join must leave the two members in place.
    EXPECT_TRUE(SentBy([&] { buddies.JoinBuddy("bob"); }).isEmpty());
    EXPECT_EQ(members.membersList()->RowCount(), 2);

    EXPECT_EQ(SentBy([&] { buddies.JoinBuddy("carol"); }), QList<QByteArray>{"17#@&#carol"});
    EXPECT_EQ(members.membersList()->RowCount(), 0);
    EXPECT_EQ(ui.log.calls, QStringList{"CloseAllCamViews"});
}

TEST_F(BuddyListTest, AddBuddyRefusesOneselfAndKnownBuddiesAndCreatesTheDataFolder) {
    ASSERT_FALSE(QFileInfo::exists(paths.dataFolder()));
    // The user is logged on as ann, so this is the user's own name in other letters.
    EXPECT_TRUE(SentBy([&] { AddMemberAsBuddy("ANN"); }).isEmpty());

    EXPECT_EQ(SentBy([&] {
                  AddMemberAsBuddy("eve");
                  AddMemberAsBuddy("eve");
                  AddMemberAsBuddy("EVE");
              }),
              QList<QByteArray>{"10#@&#eve"});
    EXPECT_EQ(ReadFile(buddyFile()), "eve\r\n");
    EXPECT_EQ(Children(buddies.onlineGroup()), QStringList{"eve"});

    // The file is changed behind the book's back and the room list makes the book read it. Bob is
    // then known from the file alone, with no entry from a state report, and is still refused
    // without a message box.
    WriteFile(buddyFile(), "bob\r\n");
    ASSERT_TRUE(Serve("001#@&#Lobby"));
    EXPECT_TRUE(SentBy([&] { AddMemberAsBuddy("Bob"); }).isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BuddyListTest, AnUnwritableBuddyFileIsReportedAndNothingIsSent) {
    // A directory at the file's path makes opening it for writing fail, whatever rights the test
    // runs with. The write comes before the message and the tree entry, so neither may appear.
    QDir().mkpath(buddyFile());
    EXPECT_TRUE(SentBy([&] { AddMemberAsBuddy("eve"); }).isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Failed to create pallist file");
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes.boxes[0].owner, members.membersList());
    EXPECT_TRUE(Children(buddies.onlineGroup()).isEmpty());
}

TEST_F(BuddyListTest, WatchersAreAppendedOnlyAsSingleLines) {
    // The second message has no name and the third has a line break inside the name, which would
    // put two lines in the file. Both are dropped, and the wes that follows is still appended.
    for (const QByteArray& message :
         {QByteArray("100#@&#wanda"), QByteArray("100"), QByteArray("100#@&#evil\r\nline"),
          QByteArray("100#@&#wes")}) {
        ASSERT_TRUE(Serve(message));
    }
    EXPECT_EQ(ReadFile(watcherFile()), "wanda\r\nwes\r\n");
}

TEST_F(BuddyListTest, AUserNameInOtherLettersUsesTheFilesAlreadyThere) {
    // Taken before the user name changes, because buddyFile() builds the path from the current
    // name.
    const QString lowerCaseBuddies = buddyFile();
    WriteFile(lowerCaseBuddies, "bob\r\n");
    WriteFile(watcherFile(), "wes\r\n");
    session.userName = QStringLiteral("Ann");
    const int before = int(server.received().size());
    ASSERT_TRUE(Serve("001#@&#Lobby"));
    ASSERT_TRUE(server.WaitForMessages(before + 2));
    EXPECT_EQ(server.received().mid(before), (QList<QByteArray>{"8#@&#bob#@&#", "7#@&#wes#@&#"}));

    AddMemberAsBuddy("eve");
    EXPECT_EQ(ReadFile(lowerCaseBuddies), "bob\r\neve\r\n");
    // Still two files: the other spelling has not made a second pair where file names are
    // case-sensitive.
    EXPECT_EQ(QDir(paths.dataFolder()).entryList(QDir::Files).size(), 2);
}

TEST_F(BuddyListTest, AHostileUserNameKeepsTheFilesInsideTheDataFolder) {
    // The name holds parent steps, both kinds of slash and a line break, none of which may act as
    // part of a path.
    session.userName = QStringLiteral("../..\\up/x\n");
    AddMemberAsBuddy("eve");
    ASSERT_TRUE(Serve("100#@&#wanda"));
    QStringList created;
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        created << QDir(folder.path()).relativeFilePath(files.next());
    }
    created.sort();
    EXPECT_EQ(created.filter(QStringLiteral("pallist")).size(), 2)
        << created.join(' ').toStdString();
    for (const QString& file : created.filter(QStringLiteral("pallist"))) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("data/"))) << file.toStdString();
        // One slash, the one after data, means that the file lies directly in the folder.
        EXPECT_EQ(file.count(QLatin1Char('/')), 1) << file.toStdString();
    }
}

TEST_F(BuddyListTest, TheBuddyMenuActsOnTheBuddyItOpenedForWhateverTheTreeDoesMeanwhile) {
    const struct {
        const char* entry;
        QByteArray sent;
    } cases[] = {{"Remove Buddy", "19#@&#bob"}, {"Join Buddy", "17#@&#bob"}};
    for (const auto& command : cases) {
        // Written anew in each pass, since the first command takes bob out of the file. The second
        // leaves the file alone, so both names are there at the end.
        WriteFile(buddyFile(), "bob\r\ncarol\r\n");
        ASSERT_TRUE(Serve("001#@&#Lobby"));
        ASSERT_TRUE(Serve("103#@&#bob<CF>YES#@&#carol<CF>YES"));
        QWidget* viewport = buddies.buddyTree()->viewport();
        const QPoint bob = buddies.buddyTree()->visualItemRect(BuddyEntry("bob")).center();
        EXPECT_EQ(SentBy([&] {
                      // The report arrives while the menu is up and moves bob to the offline
                      // group, away from the clicked point. The command must still name bob, not
                      // whatever is there or current by then.
                      ChooseFromMenuOpenedBy([&] { RightClick(viewport, bob); }, command.entry,
                                             [this] { Serve("102#@&#bob"); });
                  }),
                  QList<QByteArray>{command.sent})
            << command.entry;
        EXPECT_EQ(Children(buddies.onlineGroup()), QStringList{"carol"}) << command.entry;
    }
    EXPECT_EQ(ReadFile(buddyFile()), "bob\r\ncarol\r\n");
}

TEST_F(BuddyListTest, MenuKeyAndShiftF10OpenTheBuddyMenuForTheCurrentEntry) {
    ASSERT_TRUE(Serve("103#@&#bob<CF>YES#@&#carol<CF>YES"));
    QTreeWidget* tree = buddies.buddyTree();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& menuKey : keys) {
        tree->setCurrentItem(BuddyEntry("carol"));
        const QList<QByteArray> sent = SentBy([&] {
            ChooseFromMenuOpenedBy([&] { QTest::keyClick(tree, menuKey.key, menuKey.modifiers); },
                                   QStringLiteral("Join Buddy"));
        });
        EXPECT_EQ(sent, QList<QByteArray>{"17#@&#carol"}) << menuKey.key;
    }
}

TEST_F(BuddyListTest, TheTreeDrawsLinesAtItsRoot) {
    QTreeWidget* tree = buddies.buddyTree();
    const QRect online = tree->visualItemRect(buddies.onlineGroup());
    const QRect offline = tree->visualItemRect(buddies.offlineGroup());
    const QImage drawn = tree->viewport()->grab().toImage();
    // The middle of the root's indentation, where the branch line runs. The scan covers three
    // columns around it and the few rows where the two groups meet: with online ending at y 16 and
    // offline starting at 17, rows 15 to 18.
    const int x = tree->indentation() / 2;
    const QColor background = tree->palette().color(QPalette::Base);
    int linePixels = 0;
    for (int y = online.bottom() - 1; y <= offline.top() + 1; ++y) {
        for (int dx = -1; dx <= 1; ++dx) {
            linePixels += drawn.pixelColor(x + dx, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(linePixels, 0);
}

TEST_F(BuddyListTest, TheBuddyMenuOpensOnlyForAPointerRequestInsideTheTree) {
    QWidget* viewport = buddies.buddyTree()->viewport();
    // No entry carries the greyed mark, so all three are enabled even though the tree has no
    // buddies.
    EXPECT_EQ(MenuOpenedBy(viewport, QContextMenuEvent::Mouse, QPoint(5, 5)),
              (QStringList{"Remove Buddy", "Join Buddy", "Im Buddy"}));
    // Same point, but with the keyboard as the reason; the request after it goes to the pane
    // itself, not to the tree's viewport.
    EXPECT_TRUE(MenuOpenedBy(viewport, QContextMenuEvent::Keyboard, QPoint(5, 5)).isEmpty());
    EXPECT_TRUE(MenuOpenedBy(&buddies, QContextMenuEvent::Mouse, QPoint(2, 2)).isEmpty());
}

}  // namespace
