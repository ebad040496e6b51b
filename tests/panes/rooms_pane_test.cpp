/*
 * Operates the rooms pane with mouse and keyboard and checks what it sends to the server and which
 * interface calls it makes. The recording objects stand in for the pane's collaborators: sent
 * messages go to ui.sent, while page switches and other interface calls share ui.log. That one log
 * lets a test check the order of calls across both interfaces.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "panes/info_list_ctrl.h"
#include "panes/info_pages.h"
#include "panes/rooms_pane.h"
#include "tests/support/recording_ports.h"

namespace {

// Records the page switches into the same log as the other interface calls.
class RecordingPages : public InfoPages {
  public:
    explicit RecordingPages(CallLog& log) : log_(log) {}
    void ShowPage(int page) override { log_.Add(QStringLiteral("ShowPage %1").arg(page)); }
    void HidePage(int page) override { log_.Add(QStringLiteral("HidePage %1").arg(page)); }
    void SelectTabQuietly(int page) override {
        log_.Add(QStringLiteral("SelectTabQuietly %1").arg(page));
    }

  private:
    CallLog& log_;
};

class RoomsPaneTest : public ::testing::Test {
  protected:
    RoomsPaneTest() {
        // Clicks are aimed by row geometry, so the pane needs a real size and must be on screen
        // first. The height also leaves free space below a short list.
        pane.resize(270, 350);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    QStringList rows() const { return pane.roomsList()->RowTexts(); }

    // Clicks first (which selects the row under the pointer), then double-clicks.
    void DoubleClickAt(const QPoint& point) {
        // An item view takes mouse input through its viewport, and visualRect() gives viewport
        // coordinates, so the points need no mapping.
        QWidget* viewport = pane.roomsList()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    }

    QPoint RowCentre(int row) const {
        CInfoListCtrl* list = pane.roomsList();
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    RecordingUi ui;
    // Members are built in the order of declaration: pages needs ui.log, and pane needs both. The
    // pane is destroyed first, while the objects it refers to still exist.
    RecordingPages pages{ui.log};
    RoomsPane pane{ui, ui, ui, pages};
};

TEST_F(RoomsPaneTest, RoomListShowsEveryPartButTheCode) {
    // The code "001" is dropped wherever it occurs, not just at the front, and markup in a name is
    // shown as plain text.
    const struct {
        QStringList parts;
        QStringList shown;
    } cases[] = {
        {{"001", "Lobby", "001", "Games"}, {"Lobby", "Games"}},
        {{"001"}, {}},
        {{"001", "<b>Bold</b>", "lobby"}, {"<b>Bold</b>", "lobby"}},
    };
    for (const auto& c : cases) {
        // A leftover row in each pass proves that the list is replaced, even by {"001"}, which
        // names no room.
        pane.AddRoom(QStringLiteral("stale"));
        pane.ReplaceRoomList(c.parts);
        EXPECT_EQ(rows(), c.shown) << c.parts.join(',').toStdString();
    }
    EXPECT_EQ(pane.roomsList()->model()->headerData(0, Qt::Horizontal).toString(), "ROOMS");
}

TEST_F(RoomsPaneTest, RemoveRoomDeletesTheFirstRowEqualIgnoringCase) {
    pane.ReplaceRoomList({"001", "Chess club", "Chess", "CHESS"});
    pane.AddRoom(QStringLiteral("Chess club"));
    // "Chess club" stands first but is no whole match, so "Chess" goes. "CHESS" matches too and
    // stays, because one call removes one row.
    pane.RemoveRoom(QStringLiteral("chess"));
    EXPECT_EQ(rows(), (QStringList{"Chess club", "CHESS", "Chess club"}));
    pane.RemoveRoom(QStringLiteral("nobody"));
    pane.RemoveRoom(QStringLiteral("Chess"));
    EXPECT_EQ(rows(), (QStringList{"Chess club", "Chess club"}));
    pane.ClearRooms();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(RoomsPaneTest, DoubleClickOnARoomJoinsItAndSwitchesToTheMembersPage) {
    pane.ReplaceRoomList({"001", "Lobby", "Games"});
    // The code takes no row, so row 1 is "Games".
    DoubleClickAt(RowCentre(1));
    EXPECT_EQ(ui.sent, QStringList{"2#@&#Games"});
    // The old room's members and camera views are cleared away and page 0 is hidden before page 1
    // appears.
    EXPECT_EQ(ui.log.calls,
              (QStringList{"ClearMembers", "CloseAllCamViews", "HidePage 0", "SelectTabQuietly 1",
                           "SetMembersCaption Waiting...", "ShowPage 1"}));
}

TEST_F(RoomsPaneTest, EnterOnARoomJoinsItAsTheDoubleClickDoes) {
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        ui.sent.clear();
        ui.log.calls.clear();
        pane.ReplaceRoomList({"001", "Lobby", "Games"});
        CInfoListCtrl* list = pane.roomsList();
        list->setFocus();
        // Two presses of Down end on "Games", the second and last row.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        // Key_Enter is the key on the number pad, which Qt reports with the keypad modifier.
        QTest::keyClick(list, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(ui.sent, QStringList{"2#@&#Games"}) << enter;
        EXPECT_EQ(ui.log.calls,
                  (QStringList{"ClearMembers", "CloseAllCamViews", "HidePage 0",
                               "SelectTabQuietly 1", "SetMembersCaption Waiting...", "ShowPage 1"}))
            << enter;
    }
}

TEST_F(RoomsPaneTest, DoubleClickBelowTheRowsEmptiesMembersAndCamsOnly) {
    pane.ReplaceRoomList({"001", "Lobby"});
    CInfoListCtrl* list = pane.roomsList();
    DoubleClickAt(QPoint(20, list->viewport()->height() - 5));
    // With no room under the pointer there is nothing to join and the page stays, but members and
    // cameras are still cleared.
    EXPECT_TRUE(ui.sent.isEmpty());
    EXPECT_EQ(ui.log.calls, (QStringList{"ClearMembers", "CloseAllCamViews"}));
}

TEST_F(RoomsPaneTest, CreateSendsTheTypedNameAndEmptiesTheBox) {
    QLineEdit* box = pane.roomNameBox();
    QTest::keyClicks(box, QStringLiteral("Chess"));
    QTest::mouseClick(pane.createButton(), Qt::LeftButton);
    QTest::keyClicks(box, QStringLiteral("Go"));
    QTest::keyClick(box, Qt::Key_Return);
    // The box is empty by now, so this click sends nothing. It still clears members and cameras,
    // which makes three clearings for two messages.
    QTest::mouseClick(pane.createButton(), Qt::LeftButton);

    EXPECT_EQ(ui.sent, (QStringList{"3#@&#Chess", "3#@&#Go"}));
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(ui.log.calls.count("ClearMembers"), 3);
    EXPECT_EQ(ui.log.calls.count("CloseAllCamViews"), 3);
}

TEST_F(RoomsPaneTest, TypedRoomNameIsCutAtFiftyCharacters) {
    QTest::keyClicks(pane.roomNameBox(), QString(60, QLatin1Char('r')));
    QTest::mouseClick(pane.createButton(), Qt::LeftButton);
    // The limit applies to the name alone; the code 3 and the separator come on top of the fifty
    // characters.
    EXPECT_EQ(ui.sent, QStringList{"3#@&#" + QString(50, QLatin1Char('r'))});
}

}  // namespace
