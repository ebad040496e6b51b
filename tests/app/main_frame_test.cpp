/*
 * Drives a whole main frame from outside and checks what comes out at its edges. A test serves
 * protocol messages from the fixture's server or sends mouse and key events to real widgets, then
 * reads the widgets, the messages the server received, the calls in ui.log and the recorded
 * message boxes. Protocol messages are fields joined by #@&#, led by a numeric code. Comparisons
 * with server.received() come after SendProbe, whose probe line arrives behind the earlier
 * messages on the same connection. Index 0 of that list is the log-on, hence the mid(1) calls.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTcpServer>
#include <QToolBar>

#include "app/adview.h"
#include "app/busy_animation.h"
#include "app/drop_down_tool_button.h"
#include "app/info_tab_ctrl.h"
#include "app/sign_up_launcher.h"
#include "app/splitter.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "panes/info_list_ctrl.h"
#include "panes/rooms_pane.h"
#include "tests/app/frame_fixture.h"
#include "web/web_browser_view.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/yarnlet_view.h"

namespace {

class MainFrameTest : public ::testing::Test, public FrameFixture {
  protected:
    // Column 1 of the outer splitter holds the cameras: 0 means closed, and the tests expect 740
    // once it is open.
    int camColumnWidth() const { return frame.outerSplitter()->sizes().at(1); }

    // A loopback port where nothing listens, so that camera views open but play nothing.
    static quint16 ClosedPort() {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The number is read while the probe still
        // listens, and the probe's destructor then closes the port on return.
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        return probe.serverPort();
    }

    // Finds a top-level menu by its exact title, ampersand included, so "&View" matches and "View"
    // gives null. Callers use the result unchecked, so they must pass a title that exists.
    QMenu* Popup(const QString& title) const {
        for (QAction* action : frame.menuBar()->actions()) {
            if (action->text() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    // The items of a popup as "text" or "text (greyed)", after its enabling rules ran.
    QStringList Items(const QString& title) const {
        QMenu* menu = Popup(title);
        // The enabling rules hang on aboutToShow, so emitting it by hand refreshes the actions
        // without opening a popup that would grab the input.
        emit menu->aboutToShow();
        QStringList items;
        for (const QAction* action : menu->actions()) {
            // An enabled entry without text comes out as "", which is how the gaps in the expected
            // lists arise.
            items << action->text() + (action->isEnabled() ? "" : " (greyed)");
        }
        return items;
    }

    // The row's centre is in viewport coordinates, so the events must go to the viewport and not
    // to the list itself. A plain click comes first, as it would from a real mouse.
    void DoubleClickRoom(int row) {
        CInfoListCtrl* list = frame.roomsPane()->roomsList();
        const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }
};

TEST_F(MainFrameTest, RoomListFromTheServerAndJoinByDoubleClick) {
    ASSERT_TRUE(LogOn());
    // The 001 code is repeated before the second name here, and it must not show up as a room of
    // its own: two names give two rows. Another test serves the names without the repeat.
    ASSERT_TRUE(Serve("001#@&#Lobby#@&#001#@&#Games"));
    EXPECT_EQ(frame.roomsPane()->roomsList()->RowTexts(), (QStringList{"Lobby", "Games"}));

    DoubleClickRoom(1);
    ASSERT_TRUE(SendProbe());
    // Takes just the one message after the log-on, which leaves the trailing probe out of the
    // comparison.
    EXPECT_EQ(server.received().mid(1, 1), QList<QByteArray>{"2#@&#Games"});
    CInfoTabCtrl* tabs = frame.infoTabs();
    EXPECT_EQ(tabs->currentPage(), 1);
    EXPECT_FALSE(tabs->page(0)->isVisible());
    EXPECT_TRUE(tabs->page(1)->isVisible());
    // The members caption already says Waiting... although the server has sent no member list yet.
    EXPECT_TRUE(ui.log.calls.contains("SetMembersCaption Waiting..."));

    tabs->tabBar()->setCurrentIndex(2);
    EXPECT_FALSE(tabs->page(1)->isVisible());
    EXPECT_TRUE(tabs->page(2)->isVisible());
}

TEST_F(MainFrameTest, RoomTextLineShowsTheHiddenChatWindowAndEnterSendsOneLine) {
    CRoomChatDlg* chat = frame.roomChatDialog();
    ASSERT_FALSE(chat->isVisible());
    ASSERT_TRUE(LogOn());
    // Code 113 carries the sender and the line, shown as sender==>line. The outgoing counterpart,
    // code 18, carries the text alone.
    ASSERT_TRUE(Serve("113#@&#bob#@&#hi there"));
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(chat->history()->toPlainText().endsWith("bob==>hi there\n"));

    QTest::keyClicks(chat->input(), QStringLiteral("hello"));
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_TRUE(SendProbe());
    EXPECT_EQ(server.received().mid(1), (QList<QByteArray>{"18#@&#hello", "probe 1"}));
}

// A room line opens the hidden chat window, but what the user was typing elsewhere goes on
// there; entering a room is the user's doing, and then the window takes the focus.
TEST_F(MainFrameTest, ARoomLineOpensTheChatWindowWithoutTakingTheFocus) {
    CRoomChatDlg* chat = frame.roomChatDialog();
    ASSERT_TRUE(LogOn());
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QLineEdit* roomName = frame.roomsPane()->roomNameBox();
    roomName->setFocus();
    // Keys go to whichever widget has the focus rather than to the name box directly. Had the chat
    // window taken the focus, "club" would land in its input and both text checks below would
    // fail.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Chess "));

    ASSERT_TRUE(Serve("113#@&#bob#@&#hi"));
    EXPECT_TRUE(chat->isVisible());
    // Window activation arrives from the window system with a delay, so the test gives a wrong
    // activation time to happen before typing on.
    QTest::qWait(100);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("club"));
    EXPECT_EQ(roomName->text(), "Chess club");
    EXPECT_TRUE(chat->input()->toPlainText().isEmpty());
    EXPECT_TRUE(frame.isActiveWindow());

    chat->close();
    // Code 105 lists the members of the room just entered, each as name!(^)!address. It opens the
    // window closed a line earlier and, unlike a 113 line, puts the focus in the input.
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(chat));
    EXPECT_EQ(QApplication::focusWidget(), chat->input());
}

// The owner has left: nothing of the room stays, and a line typed afterwards stays in the
// input, the user told, until the user is in a room again.
TEST_F(MainFrameTest, WhenTheUsersRoomClosesItsMembersCamerasAndLinesGo) {
    // Must be set before the 105 message, since that is what opens the camera views.
    settings.setValue(setting_keys::kCamStreamPort, ClosedPort());
    CRoomChatDlg* chat = frame.roomChatDialog();
    CamRegistry& grid = frame.camView()->camRegistry();
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("001#@&#Lobby#@&#Chess"));
    DoubleClickRoom(1);
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1#@&#bob!(^)!127.0.0.2"));
    // Two members give a count of one: ann is the user logged on here, and the user's own camera
    // is not part of camCount.
    ASSERT_EQ(grid.camCount(), 1);

    // Forgets the calls made while entering, so that a ClearMembers found below can only come from
    // a 116 message.
    ui.log.calls.clear();
    // Code 116 names a room that closed. Lobby is not the user's room and changes nothing; CHESS
    // is, because the name is compared without regard to case.
    ASSERT_TRUE(Serve("116#@&#Lobby"));
    EXPECT_FALSE(ui.log.calls.contains("ClearMembers"));
    EXPECT_EQ(grid.camCount(), 1);
    ASSERT_TRUE(Serve("116#@&#CHESS"));
    EXPECT_TRUE(ui.log.calls.contains("ClearMembers"));
    EXPECT_EQ(grid.camCount(), 0);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(chat->history()->toPlainText().endsWith("Welcome:\nThe room was closed.\n"));

    QTest::keyClicks(chat->input(), QStringLiteral("hello"));
    // Return and the Send button each try the same line. Both attempts are refused, so the notice
    // appears twice in the history, the text stays in the input and no code 18 message reaches the
    // server.
    QTest::keyClick(chat->input(), Qt::Key_Return);
    QTest::mouseClick(chat->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(SendProbe());
    EXPECT_EQ(server.received().mid(1), (QList<QByteArray>{"2#@&#Chess", "probe 1"}));
    EXPECT_EQ(chat->input()->toPlainText(), "hello");
    EXPECT_TRUE(chat->history()->toPlainText().endsWith(
        "The room was closed.\nNot sent: you are not in a room.\nNot sent: you are not in a "
        "room.\n"));

    frame.roomsPane()->roomNameBox()->setText(QStringLiteral("Attic"));
    // Creating a room also makes it the user's room under the typed name, which is why the later
    // 116 for "attic" closes it. The 105 in between is needed before the kept line can be sent.
    QTest::mouseClick(frame.roomsPane()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_TRUE(Serve("116#@&#attic"));
    ASSERT_TRUE(SendProbe());
    // Skips the log-on, the join of Chess and probe 1, at indexes 0 to 2. What follows is the
    // creation, the line that was held back and the second probe.
    EXPECT_EQ(server.received().mid(3),
              (QList<QByteArray>{"3#@&#Attic", "18#@&#hello", "probe 2"}));
    EXPECT_TRUE(chat->input()->toPlainText().isEmpty());
    // The sent "hello" left no trace between the two lines: the client does not echo its own line,
    // it waits for the server to send it back as a 113.
    EXPECT_TRUE(chat->history()->toPlainText().endsWith("Welcome:\nThe room was closed.\n"));
}

// A room entered by following a buddy has no name the client knows; the rooms that close
// meanwhile leave it alone.
TEST_F(MainFrameTest, ARoomEnteredThroughABuddyStaysWhenSomeRoomCloses) {
    ASSERT_TRUE(LogOn());
    // Sent straight on the connection, past the rooms pane, so no room name is typed or picked
    // from the list.
    connection.SendToServer("17#@&#bob");
    ASSERT_TRUE(Serve("105#@&#bob!(^)!127.0.0.2#@&#ann!(^)!127.0.0.1"));
    ASSERT_TRUE(Serve("116#@&#Chess"));
    CRoomChatDlg* chat = frame.roomChatDialog();
    QTest::keyClicks(chat->input(), QStringLiteral("hi"));
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_TRUE(SendProbe());
    // Skips the log-on and the 17 message. The 18 getting through shows that the user still counts
    // as being in a room after the 116.
    EXPECT_EQ(server.received().mid(2), (QList<QByteArray>{"18#@&#hi", "probe 1"}));
}

// A line that cannot leave while offline stays in the input to be sent again.
TEST_F(MainFrameTest, ALineTypedOfflineFailsAndStaysInTheInput) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    server.CloseClient();
    // The client learns of the closed connection only when its event loop runs. Typing before that
    // would not test the offline case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    CRoomChatDlg* chat = frame.roomChatDialog();
    QTest::keyClicks(chat->input(), QStringLiteral("still here"));
    QTest::keyClick(chat->input(), Qt::Key_Return);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "SEND failed");
    EXPECT_EQ(chat->input()->toPlainText(), "still here");

    connection.ConnectAndLogOn();
    // The count includes the first log-on, so two messages mean that the second log-on has
    // arrived.
    ASSERT_TRUE(server.WaitForMessages(2));
    // The new session starts outside any room, and a line sent then would be refused; the member
    // list puts the user back in one.
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    QTest::mouseClick(chat->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(SendProbe());
    // The text appears once: the failed attempt was not queued for sending after the reconnect.
    EXPECT_EQ(server.received().mid(1),
              (QList<QByteArray>{"1#@&#ann:secret", "18#@&#still here", "probe 1"}));
    EXPECT_TRUE(chat->input()->toPlainText().isEmpty());
}

TEST_F(MainFrameTest, ServedRoomLinesStayOneLineWithTheirSenderAndDirectionIsolated) {
    ASSERT_TRUE(LogOn());
    // In the first case CR LF becomes one space, so the text after it cannot pose as a line from
    // ann. In the second the name starts with U+202E, which reverses the text after it; the name
    // is wrapped in U+2068 and U+2069 so that the effect ends with the name. That literal is split
    // in two because the e of "eve" would otherwise be read as another digit of the hex escape.
    const struct {
        QByteArray message;
        QString shown;
    } cases[] = {
        {"113#@&#eve#@&#hi\r\nann==>forged", "eve==>hi ann==>forged"},
        {"113#@&#\xE2\x80\xAE"
         "eve#@&#hi",
         QString::fromUtf8("\u2068\u202Eeve\u2069==>hi")},
    };
    for (const auto& line : cases) {
        ASSERT_TRUE(Serve(line.message));
        // The shown text has to be the end of the history, line break included, so a message
        // broken into two lines would fail.
        EXPECT_TRUE(frame.roomChatDialog()->history()->toPlainText().endsWith(line.shown + "\n"))
            << line.message.toStdString();
    }
}

TEST_F(MainFrameTest, GotoCamOpensTheCamColumnAndGotoWebClosesIt) {
    EXPECT_EQ(frame.outerSplitter()->sizes().at(0), 280);
    EXPECT_EQ(camColumnWidth(), 0);
    EXPECT_EQ(frame.gotoAction()->text(), "Goto Cam");
    EXPECT_TRUE(frame.webColumnShown());

    // The cam view is made active while its column is still closed. Opening the column keeps it
    // active; closing moves the activity to the web view, so the active view is not left in a
    // column of width 0.
    frame.SetActiveView(frame.camView());
    frame.gotoAction()->trigger();
    EXPECT_EQ(camColumnWidth(), 740);
    EXPECT_EQ(frame.camView()->minimumWidth(), 200);
    EXPECT_EQ(frame.gotoAction()->text(), "Goto Web");
    EXPECT_FALSE(frame.webColumnShown());
    EXPECT_EQ(frame.activeView(), frame.camView());

    frame.gotoAction()->trigger();
    EXPECT_EQ(camColumnWidth(), 0);
    EXPECT_EQ(frame.gotoAction()->text(), "Goto Cam");
    EXPECT_EQ(frame.activeView(), frame.webView());
}

TEST_F(MainFrameTest, SplitterHandlesCannotBeDraggedAndOnlyTheColumnSwitchChangesColumns) {
    const QList<int> outer = frame.outerSplitter()->sizes();
    // The first column of the outer splitter is itself a splitter, which stacks rows, so its
    // handles are tried too.
    auto* inner = dynamic_cast<CSplitter*>(frame.outerSplitter()->widget(0));
    ASSERT_NE(inner, nullptr);
    const QList<int> rows = inner->sizes();
    for (CSplitter* splitter : {frame.outerSplitter(), inner}) {
        // Starts at 1 because QSplitter keeps handle 0 hidden: it has no widget before it to
        // resize.
        for (int index = 1; index < splitter->count(); ++index) {
            QSplitterHandle* handle = splitter->handle(index);
            const QPoint from = handle->rect().center();
            // A pull of 400 pixels to the left or upwards, along the axis on which the handle
            // would move, in two steps so that it counts as a drag.
            const QPoint by =
                splitter->orientation() == Qt::Horizontal ? QPoint(-400, 0) : QPoint(0, -400);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, from + by / 2);
            QTest::mouseMove(handle, from + by);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
        }
    }
    EXPECT_EQ(frame.outerSplitter()->sizes(), outer);
    EXPECT_EQ(inner->sizes(), rows);

    // The sizes are fixed only against the mouse. The command still opens the column, and a second
    // run restores exactly the sizes from the start.
    frame.gotoAction()->trigger();
    EXPECT_EQ(camColumnWidth(), 740);
    frame.gotoAction()->trigger();
    EXPECT_EQ(frame.outerSplitter()->sizes(), outer);
}

TEST_F(MainFrameTest, ViewToolbarHidesTheToolbarAloneAndTheAnimationIsTenPixels) {
    QAction* toolbarCommand = nullptr;
    for (QAction* action : Popup("&View")->actions()) {
        if (action->text() == "&Toolbar") {
            toolbarCommand = action;
        }
    }
    ASSERT_NE(toolbarCommand, nullptr);
    // The command acts on the browser toolbar alone; the animation and the address box have to
    // stay visible without it.
    toolbarCommand->trigger();
    EXPECT_FALSE(frame.browserToolBar()->isVisible());
    EXPECT_TRUE(frame.busyAnimation()->isVisible());
    EXPECT_TRUE(frame.addressBox()->isVisible());
    toolbarCommand->trigger();
    EXPECT_TRUE(frame.browserToolBar()->isVisible());
    EXPECT_EQ(frame.busyAnimation()->size(), QSize(10, 10));
}

TEST_F(MainFrameTest, RestoringTheMaximisedWindowGivesAWindowThatFitsTheScreen) {
    frame.ShowMaximized();
    // The window system carries out a change of window state later, so both switches are waited
    // for before the geometry is read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame.isMaximized(); }));
    frame.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frame.isMaximized(); }));
    const QRect available = frame.screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so the decorations must fit as well. The
    // strict comparisons below also rule out a restored window as large as the maximised one.
    EXPECT_TRUE(available.contains(frame.frameGeometry()));
    EXPECT_LT(frame.height(), available.height());
    EXPECT_LT(frame.width(), available.width());
}

TEST_F(MainFrameTest, RoomJoinedOpensTheCamColumnOnce) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    // The same message again: were the column toggled rather than opened, this one would close it
    // and the width would be 0.
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1"));
    EXPECT_EQ(camColumnWidth(), 740);
    EXPECT_EQ(frame.gotoAction()->text(), "Goto Web");
}

TEST_F(MainFrameTest, TheCamGridFollowsTheRoomThroughTheDispatchAndTheRoomsPane) {
    QTcpServer closed;
    closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    // The port is read before close, since QTcpServer reports 0 once it stops listening.
    settings.setValue(setting_keys::kCamStreamPort, closed.serverPort());
    closed.close();
    ASSERT_TRUE(LogOn());
    // ann is the user and gets the own camera, bob gets a counted one. 106 then adds cid, and 107
    // removes bob although it writes BOB, which leaves cid as the one counted camera.
    ASSERT_TRUE(Serve("105#@&#ann!(^)!127.0.0.1#@&#bob!(^)!127.0.0.2"));
    ASSERT_TRUE(Serve("106#@&#cid#@&#127.0.0.3"));
    ASSERT_TRUE(Serve("107#@&#BOB"));

    CamRegistry& grid = frame.camView()->camRegistry();
    ASSERT_EQ(grid.camCount(), 1);
    EXPECT_EQ(grid.camWindows()[0]->owner(), "cid");
    EXPECT_EQ(grid.camWindows()[0]->fileName(), "mms://127.0.0.3:7070");
    EXPECT_EQ(grid.camWindows()[0]->parentWidget(), frame.camView());
    ASSERT_NE(grid.ownCamWindow(), nullptr);

    frame.roomsPane()->roomNameBox()->setText(QStringLiteral("Attic"));
    // No reply from the server is awaited: the click itself clears the other members' cameras,
    // while the user's own window stays.
    QTest::mouseClick(frame.roomsPane()->createButton(), Qt::LeftButton);
    EXPECT_EQ(grid.camCount(), 0);
    EXPECT_NE(grid.ownCamWindow(), nullptr);
    EXPECT_TRUE(grid.cellFlag(0));
}

TEST_F(MainFrameTest, MenusAndTheirEnablingRules) {
    QStringList titles;
    for (const QAction* action : frame.menuBar()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles,
              (QStringList{"&File", "&View", "F&avorites", "&Connect", "&Options", "", "&Help"}));
    EXPECT_EQ(Items("&Connect"), (QStringList{"Log_On", "Log_Off (greyed)"}));
    EXPECT_EQ(Items("&Options"),
              (QStringList{"&Start Encoder", "Configure E&ncoder", "S&top Encoder (greyed)",
                           "&Get Update", "Lock Room Permanently (greyed)", "R&egister", "",
                           "&Mute All Cameras", "&Preferences..."}));

    ASSERT_TRUE(LogOn());
    EXPECT_EQ(Items("&Connect"), (QStringList{"Log_On (greyed)", "Log_Off"}));
    EXPECT_EQ(Items("&Options"),
              (QStringList{"&Start Encoder (greyed)", "Configure E&ncoder", "S&top Encoder",
                           "&Get Update", "Lock Room Permanently (greyed)", "R&egister", "",
                           "&Mute All Cameras", "&Preferences..."}));
    EXPECT_EQ(frame.networkPane()->text(), "Network Status : OnLine");
    // The pane is at least 140 pixels wide and also wide enough for its text in the current font.
    EXPECT_GE(frame.networkPane()->width(), 140);
    EXPECT_GE(frame.networkPane()->width(),
              frame.networkPane()->fontMetrics().horizontalAdvance("Network Status : OnLine"));
}

TEST_F(MainFrameTest, EncoderCommandsFollowTheRunStateAndNeverBothEnabled) {
    struct Case {
        EncoderRunState state;
        bool startEnabled;
    };
    // Start is enabled in Stopping and Stopped, and Stop in exactly the other three states, so
    // each state leaves one of the two available.
    for (const Case c :
         {Case{EncoderRunState::Starting, false}, Case{EncoderRunState::Running, false},
          Case{EncoderRunState::Paused, false}, Case{EncoderRunState::Stopping, true},
          Case{EncoderRunState::Stopped, true}}) {
        ui.encoderState = c.state;
        Items("&Options");
        EXPECT_EQ(frame.startEncoderAction()->isEnabled(), c.startEnabled) << int(c.state);
        EXPECT_EQ(frame.stopEncoderAction()->isEnabled(), !c.startEnabled) << int(c.state);
    }
    ui.encoderState = EncoderRunState::Stopped;
    Items("&Options");
    frame.startEncoderAction()->trigger();
    // QAction ignores trigger while disabled, so the rules must run again after the start to
    // enable Stop before it is triggered.
    Items("&Options");
    frame.stopEncoderAction()->trigger();
    EXPECT_EQ(ui.log.calls, (QStringList{"StartBroadcast", "StopBroadcast"}));
}

TEST_F(MainFrameTest, FavoritesArrowShowsTheWebColumnAndPopsTheMenuUnderTheButton) {
    frame.favoritesMenu()->addAction(QStringLiteral("Some page"));
    // Opens the cam column, which hides the web column, so that the click has something to bring
    // back.
    frame.ToggleWebAndCam();
    frame.SetActiveView(frame.camView());
    DropDownToolButton* button = frame.favoritesButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->arrowRect().center());

    EXPECT_TRUE(frame.webColumnShown());
    EXPECT_EQ(frame.activeView(), frame.webView());
    QMenu* menu = frame.favoritesMenu();
    // The menu is not expected to be open as soon as the click returns, so the test waits up to
    // two seconds.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    // QRect's bottom is its last row of pixels, so one more is added to land just below the
    // button: with a height of 22 the bottom is 21 and the menu starts at 22.
    EXPECT_EQ(menu->pos(), button->mapToGlobal(button->rect().bottomLeft()) + QPoint(0, 1));
    menu->close();
}

TEST_F(MainFrameTest, WebCommandsFromAnotherViewOnlyActivateTheWebView) {
    frame.ToggleWebAndCam();
    frame.SetActiveView(frame.camView());
    QAction* back = frame.browserToolBar()->actions().at(0);
    ASSERT_EQ(back->text(), "Back");
    // From another view the command spends itself on activating the web view. It does not open the
    // hidden web column, unlike the favorites arrow.
    back->trigger();
    EXPECT_EQ(frame.activeView(), frame.webView());
    EXPECT_FALSE(frame.webColumnShown());
}

TEST_F(MainFrameTest, GetUpdateTriesEachBrowserAndReportsWhenNoneStarts) {
    // Neither path exists, so every candidate fails and a single box is shown for the whole list,
    // not one for each browser.
    settings.setValue(setting_keys::kBrowsers,
                      QStringList{path("missing-one"), path("missing-two")});
    frame.OnGetUpdate();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Your browser is unregognized please goto:   for updates");
    EXPECT_EQ(boxes.boxes[0].owner, &frame);
    EXPECT_TRUE(boxes.boxes[0].caption.isEmpty());

    // The second candidate is the standard command that exits at once with success. It starts, so
    // no further box is added and the count stays 1.
    settings.setValue(setting_keys::kBrowsers, QStringList{path("missing-one"), "true"});
    frame.OnGetUpdate();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(MainFrameTest, RegisterWithoutTheSignUpProgramReturnsAtOnceWithoutAMessage) {
    frame.LaunchSignUp();
    EXPECT_FALSE(frame.signUp().isRunning());
    // The frame is disabled while a sign-up program runs; when none starts it must not be left
    // that way.
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
