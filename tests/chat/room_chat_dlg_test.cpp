/*
 * Exercises the room chat window through the keyboard, the mouse and the clipboard, and checks the
 * texts it sends and the lines its history holds. The fixture shows the window before each test,
 * so that focus, selection and drawing work as they do for a user. Sent texts are read from the
 * recording ui, received ones are appended directly to the dialog. Much of the code guards one
 * rule: a received line stays a single line whose sender cannot be forged by line breaks or by
 * directional characters.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "chat/append_line.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "resources/dialog_units.h"
#include "tests/support/recording_ports.h"
#include "tests/support/image_ink.h"

namespace {

class RoomChatDlgTest : public ::testing::Test {
  protected:
    // EXPECT and not ASSERT, because the fatal assertions of gtest return from the function and
    // cannot be used in a constructor.
    RoomChatDlgTest() {
        chat.ShowChatWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chat));
    }

    // Selects the whole history with the keyboard and copies it.
    QString CopiedHistory() {
        // Goes through the key handling and the clipboard, so it sees what a user would paste,
        // which can differ from the stored blocks of a long line.
        CChatEdit* history = chat.history();
        history->setFocus();
        QTest::keyClick(history, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(history, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    // Declared before the dialog, which is built from both.
    RecordingUi ui;
    SessionState session;
    CRoomChatDlg chat{ui, session};
};

// Uses no fixture, since the fixture's constructor already shows the window.
TEST(RoomChatDlgWindow, StartsHiddenOnTopWithItsTitle) {
    RecordingUi ui;
    const SessionState session;
    CRoomChatDlg chat(ui, session);
    EXPECT_FALSE(chat.IsChatWindowShown());
    EXPECT_EQ(chat.windowTitle(), "Ovalo  textchat");
    EXPECT_TRUE(chat.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(RoomChatDlgTest, OpensWithTheFocusInTheInputAndTabMovesOn) {
    // Until the window is active the application may have no focus widget, and the key clicks
    // below would be given a null pointer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    EXPECT_EQ(QApplication::focusWidget(), chat.input());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(chat.input()->toPlainText(), "hi");
    EXPECT_EQ(QApplication::focusWidget(), chat.sendButton());

    // The focus is left in the history on purpose: showing the window again must bring it back to
    // the input. The dialog's own focusWidget is asked, which does not depend on the window being
    // active again.
    chat.history()->setFocus();
    chat.HideChatWindow();
    chat.ShowChatWindow();
    EXPECT_EQ(chat.focusWidget(), chat.input());
}

TEST_F(RoomChatDlgTest, TextFieldsUseTheDialogFont) {
    for (const CChatEdit* edit : {chat.input(), chat.history()}) {
        EXPECT_EQ(edit->font().family(), DialogFont().family());
        EXPECT_EQ(edit->font().pointSize(), DialogFont().pointSize());
    }
}

TEST_F(RoomChatDlgTest, APastedLineBreakBecomesABlankAndTheLineLeavesWhole) {
    // A "\r\n" pair must give one blank, not two. The pasted parts that look like lines of other
    // senders then travel inside the one text that Return sends.
    QGuiApplication::clipboard()->setText(QStringLiteral("alice==>hi\r\nbob==>lie\nend"));
    chat.input()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(chat.input()->toPlainText(), "alice==>hi bob==>lie end");
    EXPECT_EQ(chat.input()->document()->blockCount(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ui.sent, QStringList{"18#@&#alice==>hi bob==>lie end"});
}

TEST_F(RoomChatDlgTest, AReceivedLineIsOneLineWithItsSender) {
    // Covers "\n", the pair "\r\n", a lone "\r" and the rarer breaks: U+2028, U+2029, vertical
    // tab, form feed and U+0085. Each becomes one blank, so "ann==>forged" cannot start a line of
    // its own.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"hi\nann==>forged", "bob==>hi ann==>forged"},
        {"hi\r\nann==>forged\r", "bob==>hi ann==>forged "},
        {"a\u2028b\u2029c\vd\fe\u0085f", "bob==>a b c d e f"},
    };
    for (const auto& line : cases) {
        chat.history()->clear();
        chat.AppendRoomLine(QStringLiteral("bob"), QString::fromUtf8(line.text));
        EXPECT_EQ(chat.history()->toPlainText(), QString::fromUtf8(line.shown) + "\n") << line.text;
        // Two blocks are the line itself and the empty one after its closing line break.
        EXPECT_EQ(chat.history()->document()->blockCount(), 2) << line.text;
    }
}

// Where the glyphs of a part of the line stand when the line is laid out as the history
// lays it out.
QRectF DrawnArea(QTextLayout& layout, int from, int length) {
    // Text of mixed direction comes in several glyph runs, so their boxes are united; starting
    // from a null rectangle adds nothing to the result.
    QRectF area;
    for (const QGlyphRun& run : layout.glyphRuns(from, length)) {
        area = area.united(run.boundingRect());
    }
    return area;
}

TEST_F(RoomChatDlgTest, DirectionalTextInSenderOrLineCannotReorderTheRestOfTheLine) {
    // The cases mix overrides and embeddings left open, a U+2069 that tries to close an isolate
    // early, and plain Arabic or Hebrew next to digits, which the bidirectional algorithm could
    // move across the arrow without any control character.
    const struct {
        const char* sender;
        const char* text;
    } cases[] = {
        {"\u202Eevil", "hi there"},
        {"ann", "\u202Ereversed"},
        {"x\u2069\u202Eout", "hi"},
        {"\u0633\u0644\u0627\u0645", "123 ok"},
        {"bob", "\u05E9\u05DC\u05D5\u05DD 42"},
        {"\u202Bemb", "\u2067rli\u202A"},
    };
    for (const auto& line : cases) {
        chat.history()->clear();
        chat.AppendRoomLine(QString::fromUtf8(line.sender), QString::fromUtf8(line.text));
        const QString shown = chat.history()->document()->firstBlock().text();
        // Offsets count from the arrow: were it at 4, its first "=" would be at 4, its ">" at 6
        // and the text would start at 7. Position 0 would mean that no sender stands before it.
        const int arrow = int(shown.indexOf(QStringLiteral("==>")));
        ASSERT_GT(arrow, 0) << line.sender;
        QTextLayout layout(shown, chat.history()->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QRectF sender = DrawnArea(layout, 0, arrow);
        const QRectF firstEquals = DrawnArea(layout, arrow, 1);
        const QRectF greater = DrawnArea(layout, arrow + 2, 1);
        const QRectF text = DrawnArea(layout, arrow + 3, int(shown.size()) - arrow - 3);
        // The order is checked on the drawn positions, not on the characters, as reordering
        // happens in the layout only. Half a pixel is allowed for glyph boxes that touch.
        EXPECT_LE(sender.right(), firstEquals.left() + 0.5) << line.sender;
        EXPECT_LT(firstEquals.left(), greater.left()) << line.sender;
        EXPECT_LE(greater.right(), text.left() + 0.5) << line.sender;
    }
}

TEST_F(RoomChatDlgTest, ALongLineIsKeptInPiecesButCopiedWhole) {
    // A cut after exactly kLinePieceLength characters would part the "e" from its combining
    // accent. The emoji is a surrogate pair, which must not be split either. With the tail of
    // three full lengths the line is more than five pieces long.
    const QString line = QString(kLinePieceLength - 1, u'a') + QStringLiteral("e\u0301") +
                         QString(kLinePieceLength - 1, u'b') + QString::fromUtf8("\U0001F600") +
                         QString(3 * kLinePieceLength, u'c');
    chat.AppendHistory(QStringLiteral("Welcome:"));
    chat.AppendHistory(line);
    chat.AppendHistory(QStringLiteral("bob==>after"));
    QTextDocument* history = chat.history()->document();
    EXPECT_GT(history->blockCount(), 5);
    for (QTextBlock block = history->begin(); block.isValid(); block = block.next()) {
        QString piece = block.text();
        if (ContinuesLine(block)) {
            // Fatal, because the removal below takes the mark's length off the front without
            // looking. The length limit is then checked on the text without the mark.
            ASSERT_TRUE(piece.startsWith(kContinuationMark)) << "block " << block.blockNumber();
            piece.remove(0, kContinuationMark.size());
            EXPECT_FALSE(piece.front().isMark() || piece.front().isLowSurrogate())
                << "block " << block.blockNumber();
        }
        EXPECT_LE(piece.size(), kLinePieceLength);
    }
    EXPECT_EQ(CopiedHistory(), "Welcome:\n" + line + "\nbob==>after\n");

    // A selection from inside one piece into the continuation mark and the next piece.
    const QTextBlock first = history->findBlockByNumber(1);
    const QTextBlock second = first.next();
    // The length of a QTextBlock includes its separator, so one is taken off to get the text
    // alone.
    const int firstPiece = first.length() - 1;
    // Ending one character into the mark must copy just the 4 characters taken from the first
    // piece. Ending 3 characters past the mark must copy 4 + 3 = 7, with neither the mark nor a
    // line break between them.
    for (const int intoSecond : {1, int(kContinuationMark.size()) + 3}) {
        QTextCursor selection(history);
        selection.setPosition(first.position() + firstPiece - 4);
        selection.setPosition(second.position() + intoSecond, QTextCursor::KeepAnchor);
        chat.history()->setTextCursor(selection);
        chat.history()->copy();
        const int copied = 4 + std::max(0, intoSecond - int(kContinuationMark.size()));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(firstPiece - 4, copied))
            << intoSecond;
    }
}

TEST_F(RoomChatDlgTest, SendAndEnterEachSendOneRoomTextAndEmptyTheInput) {
    CChatEdit* input = chat.input();
    QTest::keyClicks(input, QStringLiteral("hi"));
    // The second click finds the input empty and must send nothing, as must Enter after Return. So
    // four triggers give two texts, and the blanks around "two words" are kept.
    QTest::mouseClick(chat.sendButton(), Qt::LeftButton);
    QTest::mouseClick(chat.sendButton(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral(" two words "));
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClick(input, Qt::Key_Enter);

    EXPECT_EQ(ui.sent, (QStringList{"18#@&#hi", "18#@&# two words "}));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // A sent text is not written to the history by the dialog itself.
    EXPECT_TRUE(chat.history()->toPlainText().isEmpty());
}

TEST_F(RoomChatDlgTest, EditingKeysWorkInTheInput) {
    CChatEdit* input = chat.input();
    QTest::keyClicks(input, QStringLiteral("abd"));
    // Left puts the cursor before the "d", so "c" gives "abcd"; Home and Delete leave "bcd", and
    // End puts the "!" last.
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClicks(input, QStringLiteral("c"));
    QTest::keyClick(input, Qt::Key_Home);
    QTest::keyClick(input, Qt::Key_Delete);
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral("!"));
    EXPECT_EQ(input->toPlainText(), "bcd!");
}

// True when text is drawn in the widget.
bool ShowsText(QWidget& widget) {
    return HasInk(widget.grab().toImage());
}

// The input is one line high: after a text longer than its width, what is typed must still
// show in it.
TEST_F(RoomChatDlgTest, TheInputShowsWhatIsTypedAfterALongText) {
    const struct {
        // Two ways to get rid of the long text, since either could leave the view scrolled to
        // where that text ended, with the next words out of sight.
        const char* name;
        std::function<void(QWidget&)> leaveLongText;
    } cases[] = {
        {"sent", [](QWidget& input) { QTest::keyClick(&input, Qt::Key_Return); }},
        {"selected and deleted",
         [](QWidget& input) {
             QTest::keyClick(&input, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(&input, Qt::Key_Backspace);
         }},
    };
    for (const auto& c : cases) {
        CChatEdit* input = chat.input();
        input->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("word ").repeated(100));
        EXPECT_TRUE(ShowsText(*input->viewport())) << c.name << ": the long text";
        c.leaveLongText(*QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("next"));
        EXPECT_TRUE(ShowsText(*input->viewport())) << c.name << ": the text typed after it";
        // The loop shares one dialog, so the typed "next" must go before the following case.
        input->clear();
    }
}

TEST_F(RoomChatDlgTest, HistoryTakesNoTypingButCanBeCopied) {
    chat.AppendHistory(QStringLiteral("bob==>hi"));
    chat.AppendHistory(QStringLiteral("Welcome:"));
    CChatEdit* history = chat.history();
    history->setFocus();
    // Typing, Return, Delete and Backspace must neither change the history nor send anything,
    // while selecting and copying still work.
    QTest::keyClicks(history, QStringLiteral("x"));
    QTest::keyClick(history, Qt::Key_Return);
    QTest::keyClick(history, Qt::Key_Delete);
    QTest::keyClick(history, Qt::Key_Backspace);
    EXPECT_EQ(history->toPlainText(), "bob==>hi\nWelcome:\n");
    EXPECT_TRUE(ui.sent.isEmpty());

    EXPECT_EQ(CopiedHistory(), "bob==>hi\nWelcome:\n");
}

TEST_F(RoomChatDlgTest, ClosingOnlyHidesAndKeepsTheHistory) {
    chat.AppendHistory(QStringLiteral("first"));
    // Takes the same way as the user closing the window. The dialog object lives on and collects
    // lines while hidden.
    chat.close();
    EXPECT_FALSE(chat.IsChatWindowShown());
    chat.AppendHistory(QStringLiteral("second"));
    chat.ShowChatWindow();
    EXPECT_TRUE(chat.IsChatWindowShown());
    EXPECT_EQ(chat.history()->toPlainText(), "first\nsecond\n");
}

TEST_F(RoomChatDlgTest, TimesStandBeforeEveryLineOnceTurnedOn) {
    // This line comes before the times are turned on and must stay without one: the setting does
    // not reach back.
    chat.AppendRoomLine(QStringLiteral("bob"), QStringLiteral("before"));
    chat.SetShowTimes(true);
    chat.AppendRoomLine(QStringLiteral("bob"), QStringLiteral("hi"));
    chat.AppendHistory(QStringLiteral("Welcome:"));
    chat.AppendMemberLine(QStringLiteral("eve"), MemberChange::Joined);
    const QStringList lines = chat.history()->toPlainText().split('\n');
    EXPECT_EQ(lines.value(0), "bob==>before");
    // Anchored at both ends, so a second time or anything else around the line fails. The names
    // cover the three ways in: a room line, a plain history line and a member line.
    const QRegularExpression stamped(
        QStringLiteral("^\\[\\d\\d:\\d\\d\\] (bob==>hi|Welcome:|eve joined)$"));
    for (int line = 1; line <= 3; ++line) {
        EXPECT_TRUE(stamped.match(lines.value(line)).hasMatch()) << lines.value(line).toStdString();
    }
}

TEST_F(RoomChatDlgTest, MemberLinesIsolateAName) {
    chat.AppendMemberLine(QStringLiteral("bob"), MemberChange::Left);
    // The Hebrew name must be wrapped in U+2068 and U+2069, which keep its direction from
    // spreading to " joined"; the plain "bob" gets no such characters.
    const QString hebrew = QString::fromUtf8("\u05D3\u05E0\u05D4");
    chat.AppendMemberLine(hebrew, MemberChange::Joined);
    EXPECT_EQ(chat.history()->toPlainText(),
              QStringLiteral("bob left\n") + QChar(0x2068) + hebrew + QChar(0x2069) + " joined\n");
}

TEST_F(RoomChatDlgTest, ConnectionLinesOnlyWhileShown) {
    chat.OnConnectionLost();
    chat.OnConnectionBack();
    // The same two calls after hiding must add nothing, so the expected history holds one pair of
    // lines and not two.
    chat.HideChatWindow();
    chat.OnConnectionLost();
    chat.OnConnectionBack();
    EXPECT_EQ(chat.history()->toPlainText(),
              "The connection to the server was lost; logging on again...\nLogged on again.\n");
}

}  // namespace
