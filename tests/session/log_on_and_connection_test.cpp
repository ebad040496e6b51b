/*
 * Tests logging on, refused log-ons and text encoding with a real ServerSession and
 * ServerDispatcher against a fake server. The session sends the log-on line, the test lets the
 * server reply, and the dispatcher handles that reply, calling back into the session when a new
 * log-on is needed. A test sets ui.onLogOnPrompt to play the user at the log-on dialog. Results
 * are read from the messages the server received and from the calls and boxes recorded.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "tests/support/logged_on_fixture.h"

namespace {

LogOnAnswer Typed(const QByteArray& line) {
    return {.choice = LogOnAnswer::Choice::Ok, .credentialsLine = line};
}

// The real connection and dispatch against the fake server; the widgets and boxes record.
class LogOnAndConnectionTest : public ::testing::Test, public LoggedOnFixture {
  protected:
    LogOnAndConnectionTest() { Attach(connection, dispatcher); }

    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = boxes,
                                          .status = ui,
                                          .rooms = ui,
                                          .members = ui,
                                          .encoder = ui,
                                          .cams = ui,
                                          .logOnPrompt = ui}};
    // Declared after connection, which it uses as sender, as log-on port and for its names:
    // members are built in the order of declaration.
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{.rooms = ui,
                                              .members = ui,
                                              .buddies = ui,
                                              .buddyLists = ui,
                                              .roomChat = ui,
                                              .cams = ui,
                                              .columns = ui,
                                              .peers = ui,
                                              .boxes = boxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};

TEST_F(LogOnAndConnectionTest, RefusedLogOnSendsTheNewLineOnTheOpenConnection) {
    ASSERT_TRUE(LogOn());
    ui.onLogOnPrompt = [] { return Typed("ann:better"); };
    ASSERT_TRUE(Serve("1006"));
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.received().at(1), "1#@&#ann:better");
    // The first message was the original log-on; a single client shows that the second used the
    // same connection.
    EXPECT_EQ(server.clientCount(), 1);
}

TEST_F(LogOnAndConnectionTest, RefusedLogOnConnectsAnewWhenTheConnectionClosedMeanwhile) {
    ASSERT_TRUE(LogOn());
    // The connection goes down while the dialog is still up, and the hook answers once the session
    // has noticed, so the typed line needs a new connection.
    ui.onLogOnPrompt = [this] {
        server.CloseClient();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
        return Typed("ann:better");
    };
    ASSERT_TRUE(Serve("1006"));
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.received().at(1), "1#@&#ann:better");
    EXPECT_TRUE(session.online);
}

TEST_F(LogOnAndConnectionTest, RefusedLogOnWithCancelSendsNothing) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("1006"));
    EXPECT_EQ(ui.logOnPrompts, 1);
    ASSERT_TRUE(SendProbe());
    // The log-on and the probe make 2. The probe comes last, so anything sent on Cancel would have
    // arrived before it and been counted.
    EXPECT_EQ(server.received().size(), 2);
}

TEST_F(LogOnAndConnectionTest, TypedLineIsUsedWhenTheLogOnFileHoldsNone) {
    QFile::remove(path("username.txt"));
    ui.onLogOnPrompt = [] { return Typed("zoe:pw"); };
    attached->ConnectAndLogOn();
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.received().first(), "1#@&#zoe:pw");
    // The user name is the part of the typed line before the colon.
    EXPECT_EQ(session.userName, "zoe");
    EXPECT_EQ(ui.logOnPrompts, 1);
}

TEST_F(LogOnAndConnectionTest, ClosingTheLogOnDialogGivesTheLogOnUp) {
    QFile::remove(path("username.txt"));
    ui.onLogOnPrompt = [] { return LogOnAnswer{.choice = LogOnAnswer::Choice::Close}; };
    QSignalSpy abandoned(&connection, &ServerSession::logOnAbandoned);
    QSignalSpy ended(&connection, &ServerSession::logOnSequenceEnded);
    connection.ConnectAndLogOn();
    EXPECT_EQ(abandoned.count(), 1);
    // Giving up is reported by logOnAbandoned alone. The second half shows that the same session
    // can still log on afterwards.
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(ui.logOnPrompts, 1);

    ui.onLogOnPrompt = [] { return Typed("zoe:pw"); };
    connection.ConnectAndLogOn();
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.received().first(), "1#@&#zoe:pw");
}

TEST_F(LogOnAndConnectionTest, WatcherListOfAClosedConnectionIsNotSent) {
    // Short, so that the 200 ms wait below outlasts it four times over.
    settings.setValue(setting_keys::kWatcherListDelayMs, 50);
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Serve("001#@&#Lobby"));
    server.CloseClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    // Past the delay: the list would have gone by now.
    QTest::qWait(200);
    EXPECT_FALSE(ui.log.calls.contains("SendWatcherList"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LogOnAndConnectionTest, EightBitTextGoesBackByteForByte) {
    // The single byte E4 is "ä" in Latin-1 but is not valid UTF-8, so the line must go out as it
    // was read.
    WriteFile(path("username.txt"), "ann:p\xE4ss\r\n");
    attached->ConnectAndLogOn();
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.received().first(), "1#@&#ann:p\xE4ss");

    ASSERT_TRUE(Serve("109#@&#R\xE4um"));
    ASSERT_TRUE(Serve("111#@&#j\xF6rg"));
    EXPECT_TRUE(ui.log.calls.contains(QString::fromUtf8("AddRoom Räum")));
    // Just the ASCII letters are upper-cased: "jörg" becomes "JöRG", and its F6 byte goes back
    // unchanged in the answer.
    EXPECT_EQ(boxes.texts().value(0),
              QString::fromUtf8("User JöRG wants to join this room, allow ?"));
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.received().at(1), "16#@&#YES#@&#J\xF6RG");
    // "Räum" came from the server with the byte E4 and goes back that way. "Räumchen" never came
    // from it, so it is sent as UTF-8, with C3 A4 for the "ä".
    EXPECT_EQ(connection.WireBytes(QString::fromUtf8("Räum")), "R\xE4um");
    EXPECT_EQ(connection.WireBytes(QString::fromUtf8("Räumchen")), "R\xC3\xA4umchen");
}

}  // namespace
