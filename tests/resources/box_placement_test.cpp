/*
 * Opens modal boxes and dialogs while the room chat window is active, and checks that they stay on
 * top, belong to that window and are centred on it, even where the caller names the main window as
 * owner. The openers form a table that one parameterised test runs through. An opener returns only
 * when its box is closed, so a BoxUser set up beforehand measures the box and rejects it from
 * inside the box's event loop. A separate test checks where the chat window itself opens beside
 * the main window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <ostream>

#include "chat/complaint_dlg.h"
#include "chat/room_chat_dlg.h"
#include "resources/file_to_open.h"
#include "resources/message_box_service.h"
#include "session/file_paths.h"
#include "session/message_sender.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "tests/support/box_user.h"
#include "tests/webcam/encoder_fixture.h"
#include "web/about_dlg.h"
#include "webcam/encoder_property_dlg.h"

namespace {

// Reports every message as sent and drops it, so dialogs that need a sender run without a server.
struct NoSender : MessageSender {
    bool SendToServer(const std::string&) override { return true; }
};

// Copied while the box is open, since the box may be gone once the opener returns. The defaults
// fail the checks if no box was ever measured.
struct Placement {
    bool staysOnTop = false;
    QWidget* shownOver = nullptr;
    QPoint centre;
};

struct OpenerCase {
    const char* label;
    // Opens a modal box or dialog; the window owner named for it is the main window.
    std::function<void(QWidget& mainWindow, MessageBoxService& boxes, NoSender& sender)> open;
};

// GoogleTest finds this by argument type and prints the label for a failing case instead of the
// raw bytes.
void PrintTo(const OpenerCase& opener, std::ostream* out) {
    *out << opener.label;
}

// A main window with the room chat window open beside it, the chat window active, as when
// the user has just typed a line into it.
class BoxPlacementTest : public ::testing::TestWithParam<OpenerCase> {
  protected:
    BoxPlacementTest() {
        mainWindow.setGeometry(0, 0, 700, 560);
        mainWindow.show();
        chat.move(150, 120);
        chat.ShowChatWindow();
        // The chat window must really be active before a box opens. The wait is an EXPECT because
        // the ASSERT macros cannot be used in a constructor.
        QApplication::setActiveWindow(&chat);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&chat));
    }

    QWidget mainWindow;
    NoSender sender;
    const SessionState session;
    // Built from sender and session, so it has to stand after both.
    CRoomChatDlg chat{sender, session};
    MessageBoxService boxes;
};

TEST_P(BoxPlacementTest, OpensAboveTheChatWindowAndCentredOverIt) {
    Placement seen;
    BoxUser user;
    // Registered before the opener is called, because control does not come back here until the
    // box is closed.
    user.When([] { return QApplication::activeModalWidget() != nullptr; },
              [&] {
                  QWidget* box = QApplication::activeModalWidget();
                  seen = {box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                          box->parentWidget() ? box->parentWidget()->window() : nullptr,
                          box->frameGeometry().center()};
                  qobject_cast<QDialog*>(box)->reject();
              });
    GetParam().open(mainWindow, boxes, sender);
    EXPECT_TRUE(seen.staysOnTop);
    EXPECT_EQ(seen.shownOver, &chat);
    // The distance is the sum of both offsets: 2 across and 2 down passes, 3 and 2 does not. This
    // leaves room for rounding when halving odd sizes.
    EXPECT_LE((seen.centre - chat.frameGeometry().center()).manhattanLength(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Openers, BoxPlacementTest,
    ::testing::Values(
        OpenerCase{"JoinQuestion",
                   [](QWidget& mainWindow, MessageBoxService& boxes, NoSender&) {
                       boxes.Show({.text = "User BOB wants to join this room, allow ?",
                                   .buttons = BoxButtons::YesNo,
                                   .owner = &mainWindow});
                   }},
        OpenerCase{"OwnerlessBox", [](QWidget&, MessageBoxService& boxes,
                                      NoSender&) { boxes.Show({.text = "misconduct"}); }},
        OpenerCase{"ComplaintDialog",
                   [](QWidget&, MessageBoxService& boxes, NoSender& sender) {
                       PostComplaint("bob", sender, boxes);
                   }},
        OpenerCase{"EncoderConfiguration",
                   [](QWidget& mainWindow, MessageBoxService&, NoSender&) {
                       EncoderFixture encoder;
                       ConfigureEncoder(encoder.settings, encoder.encoder, &mainWindow);
                   }},
        OpenerCase{"AboutBox",
                   [](QWidget& mainWindow, MessageBoxService& boxes, NoSender&) {
                       // Declared first so that the folder outlives the settings that use a file
                       // in it. The user's own settings stay out of the test.
                       const QTemporaryDir folder;
                       const Settings settings(folder.filePath(QStringLiteral("test.ini")));
                       RunAboutBox(settings, FilePaths(settings), boxes, &mainWindow);
                   }},
        OpenerCase{"FileToOpen",
                   [](QWidget& mainWindow, MessageBoxService&, NoSender&) {
                       AskForFileToOpen(&mainWindow, QStringLiteral("HTML Files (*.htm *.html)"));
                   }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ChatWindowPlacementTest, OpensAtTheMainWindowsRightEdgeOffItsCentre) {
    QWidget mainWindow;
    mainWindow.setGeometry(50, 60, 1000, 700);
    mainWindow.show();
    NoSender sender;
    const SessionState session;
    CRoomChatDlg chat{sender, session};
    // Placed before it is shown, so that the window opens there. The frames are read only after
    // showing, when they include the window borders.
    chat.PlaceBeside(&mainWindow);
    chat.ShowChatWindow();
    const QRect placed = chat.frameGeometry();
    const QRect main = mainWindow.frameGeometry();
    // The main window spans x from 50 to 1049 without its frame, so its centre is near 549 and the
    // whole chat window must lie to the right of that.
    EXPECT_GT(placed.left(), main.center().x());
    // Window frames differ by a pixel or a few between window systems.
    EXPECT_NEAR(placed.right(), main.right(), 4);
    EXPECT_GT(placed.top(), main.top());
    EXPECT_LT(placed.bottom(), main.bottom());
}

}  // namespace
