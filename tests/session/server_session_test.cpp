/*
 * Runs a ServerSession over real loopback connections to a FakeChatServer. The tests first write
 * hosts.txt and username.txt, the inputs of ConnectAndLogOn, which tries the hosts in turn, sends
 * the log-on line over the first connection that succeeds and emits logOnSequenceEnded whether or
 * not it got on. The tests then look at session.online, the recorded boxes and calls, and what the
 * server received.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "session/log_on_file.h"
#include "session/server_session.h"
#include "tests/support/fake_chat_server.h"
#include "tests/support/recording_ports.h"

namespace {

class ServerSessionTest : public ::testing::Test, public SessionFixture {
  protected:
    ServerSessionTest() {
        // The connection member exists before this body runs, so the port has effect only because
        // the session reads it when it connects.
        settings.setValue(setting_keys::kServerPort, server.port());
        connection.socket().SetMessageHandler([this](std::string_view text) {
            received << QString::fromUtf8(text.data(), text.size());
        });
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // True means that the sequence ended, not that the log-on worked; callers check session.online
    // for that. The signal may come before ConnectAndLogOn returns, so the count is checked first:
    // wait would look for a further signal and time out.
    bool LogOnAndWait() {
        QSignalSpy ended(&connection, &ServerSession::logOnSequenceEnded);
        connection.ConnectAndLogOn();
        return ended.count() > 0 || ended.wait(15000);
    }

    FakeChatServer server;
    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = boxes,
                                          .status = ui,
                                          .rooms = ui,
                                          .members = ui,
                                          .encoder = ui,
                                          .cams = ui,
                                          .logOnPrompt = ui}};
    QStringList received;
};

TEST_F(ServerSessionTest, SkipsEmptyLinesAndLogsOnWithTheWholeCredentialsLine) {
    WriteFile("hosts.txt", "\r\n127.0.0.1\r\n");
    // The last line of the file counts, so ann is logged on and the line above is ignored. The
    // user name is the part before the colon.
    WriteFile("username.txt", "old:line\nann:a-password-longer-than-nineteen\r\n");
    ASSERT_TRUE(LogOnAndWait());
    EXPECT_TRUE(session.online);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(session.userName, "ann");
    EXPECT_EQ(ui.networkStatus, "Network Status : OnLine");
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.received().first(), "1#@&#ann:a-password-longer-than-nineteen");
    EXPECT_TRUE(ui.log.calls.contains("StartBroadcast"));
    EXPECT_TRUE(ui.log.calls.contains("SetCamViewerUserName ann"));
}

TEST_F(ServerSessionTest, EachRefusingHostShowsItsBoxBeforeTheNextIsTried) {
    WriteFile("hosts.txt", "127.0.0.2\n127.0.0.3\n127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    ASSERT_TRUE(LogOnAndWait());
    EXPECT_EQ(boxes.texts(), QStringList(2,
                                         "Connection failed, Please go to www.ovalo.example to get "
                                         "an ip address "));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(session.online);
    EXPECT_TRUE(server.WaitForMessages(1));
}

TEST_F(ServerSessionTest, WithoutAServerListNothingHappens) {
    WriteFile("username.txt", "ann:pw\n");
    ASSERT_TRUE(LogOnAndWait());
    EXPECT_FALSE(session.online);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(server.clientCount(), 0);
}

TEST_F(ServerSessionTest, AsksForTheLogOnUntilTheFileHoldsALine) {
    // The empty last line is no log-on, although ann:pw stands above it. The first prompt writes
    // nothing and so is followed by another; the second writes bob with no password, and the line
    // "bob:" is enough. There is no host list, so nothing connects afterwards.
    WriteFile("username.txt", "ann:pw\n\n");
    ui.onLogOnPrompt = [&] {
        if (ui.logOnPrompts == 2) {
            LogOnFile(paths).Write("bob", "");
            return LogOnAnswer{.choice = LogOnAnswer::Choice::Ok, .credentialsLine = "bob:"};
        }
        return LogOnAnswer{};
    };
    ASSERT_TRUE(LogOnAndWait());
    EXPECT_EQ(ui.logOnPrompts, 2);
    EXPECT_EQ(session.credentialsLine, "bob:");
    // Qt reports the owner's rights a second time as those of the current user; the exact match
    // rules out any for group and others.
    EXPECT_EQ(QFile::permissions(path("username.txt")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
}

TEST_F(ServerSessionTest, FramesMessagesHoweverTheyArriveAndDropsOverlongOnes) {
    // Set before small is built, which is why the test makes a session of its own: the fixture's
    // connection exists already.
    settings.setValue(setting_keys::kMaxMessageLength, 64);
    ServerSession small{settings, paths, session,
                        SessionPorts{.boxes = boxes,
                                     .status = ui,
                                     .rooms = ui,
                                     .members = ui,
                                     .encoder = ui,
                                     .cams = ui,
                                     .logOnPrompt = ui}};
    small.socket().SetMessageHandler(
        [this](std::string_view text) { received << QString::fromUtf8(text.data(), text.size()); });
    WriteFile("hosts.txt", "127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    QSignalSpy ended(&small, &ServerSession::logOnSequenceEnded);
    small.ConnectAndLogOn();
    ASSERT_TRUE(ended.wait(5000));
    ASSERT_TRUE(server.WaitForClient());

    // Each message takes 11 bytes with its zero byte. The length is given because a plain C string
    // would end at the first zero, and the literals are split because \0 followed directly by 10
    // would be read as one octal escape.
    server.SendRaw(
        QByteArray("101#@&#ann\0"
                   "102#@&#bob\0",
                   22));
    server.SendRaw("113#@&#ann#@&#he");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    // The first bytes end the message begun above. The 200 that follow are over the limit of 64
    // and are dropped up to their zero byte, after which 109 is read as usual. The last 10 bytes
    // are that zero, the 8 of the message and its own zero.
    server.SendRaw(QByteArray("llo\0", 4) + QByteArray(200, 'x') +
                   QByteArray("\0"
                              "109#@&#R\0",
                              10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 4; }, 5000));
    EXPECT_EQ(received,
              (QStringList{"101#@&#ann", "102#@&#bob", "113#@&#ann#@&#hello", "109#@&#R"}));
}

TEST_F(ServerSessionTest, ServerCloseTurnsTheSessionOffline) {
    WriteFile("hosts.txt", "127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    ASSERT_TRUE(LogOnAndWait());
    // The client can be connected before the server has taken the connection, and CloseClient
    // needs one to close.
    ASSERT_TRUE(server.WaitForClient());
    ui.log.calls.clear();
    server.CloseClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    EXPECT_EQ(ui.log.calls,
              (QStringList{"StopBroadcast", "SetNetworkStatus Network Status : OffLine 160",
                           "ClearRooms", "ClearMembers"}));

    ASSERT_TRUE(LogOnAndWait());
    EXPECT_TRUE(session.online);
}

TEST_F(ServerSessionTest, LogOffGoesOfflineAndSendingThenFails) {
    WriteFile("hosts.txt", "127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    ASSERT_TRUE(LogOnAndWait());
    connection.LogOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    EXPECT_EQ(ui.networkStatus, "Network Status : OffLine");
    connection.SendToServer("18#@&#hi");
    EXPECT_EQ(boxes.texts(), QStringList{"SEND failed"});
}

TEST_F(ServerSessionTest, ASecondLogOnWhileOnlineDoesNotReconnect) {
    WriteFile("hosts.txt", "127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    ASSERT_TRUE(LogOnAndWait());
    ASSERT_TRUE(server.WaitForMessages(1));
    connection.ConnectAndLogOn();
    // A reconnect would put a second log-on line before this message in what the server received,
    // so waiting for the message is enough to rule one out.
    connection.SendToServer("18#@&#hi");
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.received(), (QList<QByteArray>{"1#@&#ann:pw", "18#@&#hi"}));
}

TEST_F(ServerSessionTest, ConnectsFromTheLocalAddressWhenOneIsSet) {
    WriteFile("hosts.txt", "127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(LogOnAndWait());
    ASSERT_TRUE(server.WaitForClient());
    EXPECT_EQ(server.newestClientAddress(), QHostAddress(QStringLiteral("127.0.0.2")));

    // A log-on while online would not reconnect, so the session has to go offline before a change
    // of the local address can show.
    connection.LogOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    settings.setValue(setting_keys::kLocalAddress, QString());
    ASSERT_TRUE(LogOnAndWait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() > 0; }, 5000));
    EXPECT_EQ(server.newestClientAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
}

}  // namespace

namespace {

// A socket bound to the local address stays bound after a failed lookup; the next host is
// tried from there, and the failure counts once.
TEST_F(ServerSessionTest, AHostNameThatDoesNotResolveIsOneFailureWithALocalAddress) {
    WriteFile("hosts.txt", "nothing.invalid\n127.0.0.1\n");
    WriteFile("username.txt", "ann:pw\n");
    settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
    QSignalSpy ended(&connection, &ServerSession::logOnSequenceEnded);
    connection.ConnectAndLogOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 15000));
    EXPECT_TRUE(session.online);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    ASSERT_TRUE(server.WaitForMessages(1));
    // Leaves time for a second end signal, which a failure counted twice could cause.
    QTest::qWait(100);
    EXPECT_EQ(ended.count(), 1);
}

}  // namespace
