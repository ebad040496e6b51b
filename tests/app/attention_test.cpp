/*
 * Feeds raw server messages to Attention in-process and compares the windows it marks and the
 * notifications it raises with what is expected. The fixture hands it callbacks that record into
 * two lists: Hear empties the list of marks before each message, while notifications add up until
 * a test clears them. The outcome depends on whether the application is active, so the tests
 * establish that state before they rely on it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/attention.h"
#include "session/session_state.h"
#include "session/settings.h"

namespace {

// The defaulted comparison lets whole lists be checked with EXPECT_EQ.
struct Notification {
    QString summary;
    QString body;
    bool operator==(const Notification&) const = default;
};

// alice, in Lounge, with two windows to mark and every notification and mark recorded.
class AttentionTest : public ::testing::Test {
  protected:
    AttentionTest() {
        session.userName = QStringLiteral("alice");
        // The name asked for here is the summary that the table test expects.
        session.room.AskedFor("Lounge");
        session.room.Entered();
    }

    // The marks that a message leaves once its dispatch has run.
    QList<QWidget*> Hear(const QByteArray& message) {
        marked.clear();
        attention.OnServerMessage(message.toStdString());
        // Marks are made from the event loop after the call has returned, so the loop must run
        // before the list is read.
        QTest::qWait(1);
        return marked;
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("ovalo.ini"))};
    SessionState session;
    QWidget mainWindow;
    QWidget roomChat;
    QList<Notification> notifications;
    QList<QWidget*> marked;
    // Declared last, since members are built in order and this one uses those above.
    Attention attention{settings, session, AttentionWindows{&mainWindow, &roomChat},
                        [this](const QString& summary, const QString& body) {
                            notifications.append({summary, body});
                        },
                        [this](QWidget* window) { marked.append(window); }};
};

struct Heard {
    QByteArray message;
    bool marksTheChat;
    bool marksTheMainWindow;
    QString notificationBody;  // empty: none
};

TEST_F(AttentionTest, WhileAnotherProgramIsActiveEachEventMarksItsWindowAndSomeNotify) {
    // No window is shown in this test, so the application is not active; the expected marks depend
    // on that.
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    // The user's name counts in either case but only as a whole word: "hi ALICE, look" notifies,
    // while "malice and alices" only marks the chat. A line sent by ALICE is the user's own and
    // has no effect. Of the messages without text, 111 marks the main window and notifies, 101
    // only marks it, and 102 and 105 do nothing.
    const Heard table[] = {
        {"113#@&#bob#@&#hello there", true, false, {}},
        {"113#@&#bob#@&#hi ALICE, look", true, false, QStringLiteral("bob==>hi ALICE, look")},
        {"113#@&#bob#@&#alice", true, false, QStringLiteral("bob==>alice")},
        {"113#@&#bob#@&#malice and alices", true, false, {}},
        {"113#@&#ALICE#@&#alice speaking", false, false, {}},
        {"111#@&#bob", false, true, QStringLiteral("User BOB wants to join this room, allow ?")},
        {"101#@&#bob", false, true, {}},
        {"102#@&#bob", false, false, {}},
        {"105#@&#bob#@&#127.0.0.2", false, false, {}},
    };
    for (const Heard& heard : table) {
        SCOPED_TRACE(heard.message.toStdString());
        notifications.clear();
        const QList<QWidget*> marks = Hear(heard.message);
        EXPECT_EQ(marks.contains(&roomChat), heard.marksTheChat);
        EXPECT_EQ(marks.contains(&mainWindow), heard.marksTheMainWindow);
        // An empty body becomes an empty list, so an unexpected notification fails the row too.
        const QList<Notification> expected =
            heard.notificationBody.isEmpty()
                ? QList<Notification>{}
                : QList<Notification>{{QStringLiteral("Lounge"), heard.notificationBody}};
        EXPECT_EQ(notifications, expected);
    }
}

TEST_F(AttentionTest, ARoomOfUnknownNameIsCalledOvalo) {
    // Leaves Lounge for a buddy's room, which is entered without a name being given.
    session.room.Left();
    session.room.AskedForBuddysRoom();
    session.room.Entered();
    Hear("111#@&#bob");
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.front().summary, QStringLiteral("Ovalo"));
}

TEST_F(AttentionTest, WithNotificationsOffTheWindowsAreStillMarked) {
    // Changed after Attention was built, so the setting has to be honoured from the next message
    // on.
    settings.setValue(QStringLiteral("Notifications"), false);
    EXPECT_EQ(Hear("111#@&#bob"), QList<QWidget*>{&mainWindow});
    EXPECT_EQ(Hear("113#@&#bob#@&#alice?"), QList<QWidget*>{&roomChat});
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(AttentionTest, WhileOvaloIsActiveNothingIsMarkedOrNotified) {
    mainWindow.show();
    mainWindow.activateWindow();
    // Activation takes effect through the event loop, so the test waits for it before checking the
    // application's state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    // The same kinds of message mark a window in the table test, so silence here comes from the
    // active state.
    for (const QByteArray message : {"113#@&#bob#@&#alice?", "111#@&#bob", "101#@&#bob"}) {
        EXPECT_TRUE(Hear(message).isEmpty());
    }
    EXPECT_TRUE(notifications.isEmpty());
}

}  // namespace
