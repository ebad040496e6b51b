#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "tests/session/recording_ports.h"

namespace {

class RoomChatDlgTest : public ::testing::Test {
  protected:
    RoomChatDlgTest() {
        chat.ShowChatWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chat));
    }

    RecordingUi ui;
    CRoomChatDlg chat{ui};
};

TEST(RoomChatDlgWindow, StartsHiddenOnTopWithItsTitle) {
    RecordingUi ui;
    CRoomChatDlg chat(ui);
    EXPECT_FALSE(chat.IsChatWindowShown());
    EXPECT_EQ(chat.windowTitle(), "Ovalo  textchat");
    EXPECT_TRUE(chat.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(RoomChatDlgTest, SendAndEnterEachSendOneRoomTextAndEmptyTheInput) {
    CChatEdit* input = chat.input();
    QTest::keyClicks(input, QStringLiteral("hi"));
    QTest::mouseClick(chat.sendButton(), Qt::LeftButton);
    QTest::mouseClick(chat.sendButton(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral(" two words "));
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClick(input, Qt::Key_Enter);

    EXPECT_EQ(ui.sent, (QStringList{"18#@&#hi", "18#@&# two words "}));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    EXPECT_TRUE(chat.history()->toPlainText().isEmpty());
}

TEST_F(RoomChatDlgTest, EditingKeysWorkInTheInput) {
    CChatEdit* input = chat.input();
    QTest::keyClicks(input, QStringLiteral("abd"));
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClicks(input, QStringLiteral("c"));
    QTest::keyClick(input, Qt::Key_Home);
    QTest::keyClick(input, Qt::Key_Delete);
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral("!"));
    EXPECT_EQ(input->toPlainText(), "bcd!");
}

TEST_F(RoomChatDlgTest, HistoryTakesNoTypingButCanBeCopied) {
    chat.AppendHistory(QStringLiteral("bob==>hi"));
    chat.AppendHistory(QStringLiteral("Welcome:"));
    CChatEdit* history = chat.history();
    history->setFocus();
    QTest::keyClicks(history, QStringLiteral("x"));
    QTest::keyClick(history, Qt::Key_Return);
    QTest::keyClick(history, Qt::Key_Delete);
    QTest::keyClick(history, Qt::Key_Backspace);
    EXPECT_EQ(history->toPlainText(), "bob==>hi\nWelcome:\n");
    EXPECT_TRUE(ui.sent.isEmpty());

    QTest::keyClick(history, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(history, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bob==>hi\nWelcome:\n");
}

TEST_F(RoomChatDlgTest, ClosingOnlyHidesAndKeepsTheHistory) {
    chat.AppendHistory(QStringLiteral("first"));
    chat.close();
    EXPECT_FALSE(chat.IsChatWindowShown());
    chat.AppendHistory(QStringLiteral("second"));
    chat.ShowChatWindow();
    EXPECT_TRUE(chat.IsChatWindowShown());
    EXPECT_EQ(chat.history()->toPlainText(), "first\nsecond\n");
}

}  // namespace
