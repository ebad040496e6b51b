/*
 * Checks that messages from the server are still handled while message boxes wait for an answer. A
 * test server feeds the real connection and dispatcher, and the calls they make on the recording
 * interface serve as the room history. A box blocks the code that opened it, so each test first
 * scripts a BoxUser with conditions and actions, and then sends the message that opens the box.
 * What holds during that time is stored in locals and compared afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

#include "resources/message_box_service.h"
#include "tests/support/box_user.h"
#include "tests/support/logged_on_fixture.h"

namespace {

// The real connection and dispatch with real message boxes, under the offscreen platform.
class ServedWhileABoxIsOpenTest : public ::testing::Test, public LoggedOnFixture {
  protected:
    ServedWhileABoxIsOpenTest() {
        Attach(connection, dispatcher);
        dispatcher.SetMainWindow(&mainWindow);
        mainWindow.show();
    }

    // Matches one whole recorded call, so "carol hi" does not match a longer line that starts the
    // same way.
    bool HistoryHas(const QString& senderAndText) const {
        return ui.log.calls.contains("AppendRoomLine " + senderAndText);
    }
    // Joins the room lines in the order they were appended, so a single comparison checks content,
    // order and absence of extras.
    QString History() const { return ui.log.calls.filter("AppendRoomLine").join('|'); }
    // Counts only message boxes on screen; one that exists but is hidden is left out.
    static int OpenBoxCount() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(), [](QWidget* window) {
            return qobject_cast<QMessageBox*>(window) && window->isVisible();
        }));
    }

    // Stands before the connection and the dispatcher, which both take it as a port. The
    // dispatcher also takes the connection, so it comes last.
    MessageBoxService realBoxes;
    QWidget mainWindow;
    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = realBoxes,
                                          .status = ui,
                                          .rooms = ui,
                                          .members = ui,
                                          .encoder = ui,
                                          .cams = ui,
                                          .logOnPrompt = ui}};
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{.rooms = ui,
                                              .members = ui,
                                              .buddies = ui,
                                              .buddyLists = ui,
                                              .roomChat = ui,
                                              .cams = ui,
                                              .columns = ui,
                                              .peers = ui,
                                              .boxes = realBoxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};

TEST_F(ServedWhileABoxIsOpenTest, MessagesAfterAJoinQuestionAreDispatchedWhileItIsOpen) {
    ASSERT_TRUE(LogOn());
    QString historyWhileOpen;
    BoxUser user;
    user.When(&BoxUser::BoxIsOpen,
              [&] {
                  // The length is given because of the zero byte that ends a message: 18
                  // characters, the zero and 21 more make 40. The second message is thus sent
                  // without its end. The literal is split after the zero because "\0113" would be
                  // read as the octal escape \011 and a 3.
                  server.SendRaw(
                      QByteArray("113#@&#carol#@&#hi\0"
                                 "113#@&#carol#@&#again",
                                 40));
                  // Only this byte completes the second line, so the connection has to keep the
                  // unfinished part while the box is open.
                  server.SendRaw(QByteArray("\0", 1));
              })
        .When([&] { return HistoryHas("carol again"); },
              [&] {
                  // Taken before the answer, so the comparison below proves that both lines were
                  // shown with the question still open.
                  historyWhileOpen = History();
                  EXPECT_EQ(BoxUser::OpenBox()->text(),
                            "User BOB wants to join this room, allow ?");
                  BoxUser::Answer(QMessageBox::Yes);
              });
    server.SendMessage("111#@&#bob");
    // The first message is the one from logging on, the second the answer. The name arrived as
    // "bob" and goes back in upper case.
    ASSERT_TRUE(server.WaitForMessages(2, 10000));
    EXPECT_EQ(historyWhileOpen, "AppendRoomLine carol hi|AppendRoomLine carol again");
    EXPECT_EQ(server.received().at(1), "16#@&#YES#@&#BOB");
}

TEST_F(ServedWhileABoxIsOpenTest, ALineSentJustBeforeTheServerClosesIsNotLost) {
    ASSERT_TRUE(LogOn());
    bool shownWhileOpen = false;
    BoxUser user;
    user.When(&BoxUser::BoxIsOpen,
              [&] {
                  // The close follows the line at once, so the client may find both waiting
                  // together and must still show the line before it goes offline.
                  server.SendMessage("113#@&#carol#@&#bye");
                  server.CloseClient();
              })
        .When([&] { return HistoryHas("carol bye") && !session.online; },
              [&] {
                  // Read before answering: it tells whether the box outlived the loss of the
                  // connection.
                  shownWhileOpen = BoxUser::BoxIsOpen();
                  BoxUser::Answer(QMessageBox::Ok);
              });
    server.SendMessage("1000#@&#read this");
    EXPECT_TRUE(QTest::qWaitFor([&] { return user.done() && !BoxUser::BoxIsOpen(); }, 10000));
    EXPECT_TRUE(shownWhileOpen);
    EXPECT_TRUE(HistoryHas("carol bye"));
}

// Ten requesters, one of them twice, and a room line behind them: four questions open, the
// room line shown meanwhile, every requester asked once.
TEST_F(ServedWhileABoxIsOpenTest, JoinRequestBurstKeepsFourQuestionsOpenAndTheRoomServed) {
    ASSERT_TRUE(LogOn());
    QByteArray burst;
    for (int i = 0; i < 10; ++i) {
        // Each message ends with a zero byte, so the whole burst can go out in one send.
        burst += "111#@&#user" + QByteArray::number(i) + '\0';
    }
    // USER9 is user9 in other case and must not be asked about again. The room line comes last, so
    // seeing it means that all requests before it were taken in.
    for (const QByteArray message : {"111#@&#USER9", "113#@&#carol#@&#still here"}) {
        burst += message + '\0';
    }
    int mostOpen = 0;
    int asked = 0;
    BoxUser user(15000);
    // No question has been answered at this point, so this is the number of boxes the queue opens
    // by itself.
    user.When([&] { return HistoryHas("carol still here"); }, [&] { mostOpen = OpenBoxCount(); });
    for (int i = 0; i < 10; ++i) {
        // One step for each distinct requester. The count is taken before the answer, as answering
        // makes room for the next question.
        user.When(&BoxUser::BoxIsOpen, [&] {
            mostOpen = std::max(mostOpen, OpenBoxCount());
            ++asked;
            BoxUser::Answer(QMessageBox::Yes);
        });
    }
    server.SendRaw(burst);
    // The message from logging on and ten answers.
    ASSERT_TRUE(server.WaitForMessages(11, 15000));
    EXPECT_EQ(mostOpen, BoxQueue::kMaxOpen);
    EXPECT_EQ(asked, 10);
    ASSERT_TRUE(SendProbe());
    // Skips the message from logging on. The boxes may be answered in any order, so the answers
    // are sorted; with the single digits 0 to 9, text order is number order.
    QList<QByteArray> answers = server.received().mid(1, 10);
    std::sort(answers.begin(), answers.end());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(answers.at(i), "16#@&#YES#@&#USER" + QByteArray::number(i));
    }
}

}  // namespace
