/*
 * Tests the main frame's keyboard shortcuts, its who-and-where pane, the notes about a lost
 * connection and the applying of settings. Keys are sent to the widget that really has the focus,
 * so the frame's window must be active and each test first puts the focus where a user would have
 * it. Server events are served as protocol lines or by closing the client's socket, and the tests
 * then look at the frame's widgets and the session.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>

#include "app/info_tab_ctrl.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "panes/info_list_ctrl.h"
#include "panes/rooms_pane.h"
#include "tests/app/frame_fixture.h"

namespace {

class MainFrameAdditionsTest : public ::testing::Test, public FrameFixture {
  protected:
    // Until the window is active QApplication::focusWidget() can be null, and every Press would
    // fail.
    MainFrameAdditionsTest() {
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    // A user's key press: it goes to the widget that has the keyboard focus.
    static void Press(QKeyCombination keys) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, keys.key(), keys.keyboardModifiers());
    }

    // A compound widget often hands the focus to a child, as an editable combo box does to its
    // line edit, so a focused descendant counts too.
    static bool HasFocus(const QWidget* widget) {
        const QWidget* focused = QApplication::focusWidget();
        return focused && (focused == widget || widget->isAncestorOf(focused));
    }

    void FocusRoomsList() {
        frame.roomsPane()->roomsList()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return HasFocus(frame.roomsPane()->roomsList()); }));
    }
};

TEST_F(MainFrameAdditionsTest, CtrlLAndF6PutTheFocusInTheAddressBox) {
    for (QKeyCombination keys : {Qt::CTRL | Qt::Key_L, QKeyCombination(Qt::Key_F6)}) {
        // Moves the focus away before each shortcut; without it F6 would pass merely because
        // Ctrl+L had already focused the box.
        FocusRoomsList();
        Press(keys);
        EXPECT_TRUE(HasFocus(frame.addressBox())) << QKeySequence(keys).toString().toStdString();
        EXPECT_EQ(frame.addressBox()->lineEdit()->selectedText(),
                  frame.addressBox()->currentText());
    }
}

TEST_F(MainFrameAdditionsTest, CtrlTabAndCtrlShiftTabMoveBetweenTheInformationPages) {
    QTabBar* tabs = frame.infoTabs()->tabBar();
    FocusRoomsList();
    QList<int> pages;
    for (int step = 0; step < 3; ++step) {
        Press(Qt::CTRL | Qt::Key_Tab);
        pages << tabs->currentIndex();
    }
    // Qt reports Tab pressed with Shift as Key_Backtab, so that is the key sent here. From page 0
    // the three steps forward give 1, 2 and, wrapping round, 0; the step back wraps to 2.
    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab);
    pages << tabs->currentIndex();
    EXPECT_EQ(pages, (QList<int>{1, 2, 0, 2}));
    EXPECT_TRUE(frame.infoTabs()->page(2)->isVisible());
    EXPECT_FALSE(frame.infoTabs()->page(0)->isVisible());
}

TEST_F(MainFrameAdditionsTest, ViewRoomChatBringsTheClosedWindowBackWithTheFocusInItsInput) {
    CRoomChatDlg* chat = frame.roomChatDialog();
    // This line has to survive the closing, which shows that the same window comes back and not a
    // new, empty one.
    chat->AppendHistory(QStringLiteral("kept"));
    chat->ShowChatWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat));
    chat->close();
    ASSERT_FALSE(chat->isVisible());
    // Closing the chat need not make the frame active again, and the shortcut below must start
    // from the frame.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    FocusRoomsList();

    Press(Qt::CTRL | Qt::Key_R);
    ASSERT_TRUE(QTest::qWaitForWindowActive(chat));
    EXPECT_TRUE(HasFocus(chat->input()));
    EXPECT_EQ(chat->history()->toPlainText(), "kept\n");
}

TEST_F(MainFrameAdditionsTest, TheWhoAndWherePaneFollowsTheUserAndTheRoom) {
    QLabel* pane = frame.whoAndWherePane();
    EXPECT_FALSE(pane->isVisible());
    ASSERT_TRUE(LogOn());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), "ann");
    // After the panes the window always had.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->x() > frame.encoderPane()->x(); }));
    EXPECT_GT(frame.encoderPane()->x(), frame.networkPane()->x());

    ASSERT_TRUE(Serve("001#@&#Lounge"));
    // Picks the only room served, so that Return in the list asks to enter Lounge.
    frame.roomsPane()->roomsList()->setCurrentIndex(
        frame.roomsPane()->roomsList()->model()->index(0, 0));
    FocusRoomsList();
    Press(QKeyCombination(Qt::Key_Return));
    // The log-on line is the first message and the request made with Return the second; the reply
    // is served only after it has arrived.
    ASSERT_TRUE(server.WaitForMessages(2));
    // Names the user's own entry, and the pane then adds the room. The 116 line for Lounge further
    // down takes the room away again but keeps the name.
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    EXPECT_EQ(pane->text(), "ann in Lounge");

    ASSERT_TRUE(Serve("116#@&#Lounge"));
    EXPECT_EQ(pane->text(), "ann");
    server.CloseClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(MainFrameAdditionsTest, ALostConnectionIsNotedInTheChatAndLogOffEndsTheTries) {
    settings.setValue(setting_keys::kReconnect, true);
    // Short enough for the next try to fall well inside qWaitFor's default 5 seconds.
    settings.setValue(setting_keys::kReconnectDelayMs, 50);
    ASSERT_TRUE(LogOn());
    CRoomChatDlg* chat = frame.roomChatDialog();
    chat->ShowChatWindow();
    server.CloseClient();
    // The log-on line arrives once from LogOn() and once from the automatic try, so a count of 2
    // shows that the client logged on again by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().count("1#@&#ann:secret") == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.online; }));
    EXPECT_EQ(chat->history()->toPlainText(),
              "The connection to the server was lost; logging on again...\nLogged on again.\n");
    EXPECT_EQ(frame.whoAndWherePane()->text(), "ann");
    EXPECT_TRUE(boxes.boxes.empty());

    // With a minute's delay the next try stays pending while the menu is examined; at 50 ms the
    // client could be online again before Log Off is chosen.
    settings.setValue(setting_keys::kReconnectDelayMs, 60000);
    server.CloseClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }));
    QMenu* connectMenu = nullptr;
    for (QAction* action : frame.menuBar()->actions()) {
        connectMenu = action->text() == "&Connect" ? action->menu() : connectMenu;
    }
    ASSERT_NE(connectMenu, nullptr);
    // The enabled states are brought up to date when the menu is about to show, so the signal is
    // emitted by hand in place of opening it. While a try is pending both entries have to be
    // enabled.
    emit connectMenu->aboutToShow();
    // The pointer is used again after the second aboutToShow, so the menu must keep its actions
    // and change only their state.
    QAction* logOff = connectMenu->actions().at(1);
    EXPECT_TRUE(connectMenu->actions().at(0)->isEnabled());
    EXPECT_TRUE(logOff->isEnabled());
    logOff->trigger();
    EXPECT_FALSE(session.reconnecting);
    emit connectMenu->aboutToShow();
    EXPECT_FALSE(logOff->isEnabled());
}

TEST_F(MainFrameAdditionsTest, AppliedSettingsTakeEffectAtOnce) {
    CRoomChatDlg* chat = frame.roomChatDialog();
    chat->AppendHistory(QStringLiteral("plain"));
    settings.setValue(setting_keys::kShowTimes, true);
    // Only lines added from now on get a time; "plain", already in the history, must stay as it
    // is.
    frame.ApplySettings();
    chat->AppendHistory(QStringLiteral("timed"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^plain\\n\\[\\d\\d:\\d\\d\\] timed\\n$"))
                    .match(chat->history()->toPlainText())
                    .hasMatch())
        << chat->history()->toPlainText().toStdString();
}

}  // namespace
