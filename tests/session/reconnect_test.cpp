/*
 * Tests what follows when a logged-on connection is lost: silent tries that go on until the server
 * is back, and the cases in which no try may follow. Each test logs on, closes the connection from
 * the server's side or logs off, and then counts the log-on lines that reached the fake server.
 * Absence is tested by waiting long enough for several tries. The last test checks the growth of
 * the pauses on its own, without a connection.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "session/reconnect_schedule.h"
#include "tests/support/logged_on_fixture.h"

namespace {

// If each pause doubles, tries begin about 50, 150 and 350 ms after the loss, so three fit into
// the 400 ms below.
constexpr int kFirstDelayMs = 50;
// Long enough for several tries at the test's first delay.
constexpr int kSeveralTriesMs = 400;

// The real connection and dispatch against the fake server, with Reconnect on and a short
// first delay.
class ReconnectTest : public ::testing::Test, public LoggedOnFixture {
  protected:
    ReconnectTest() {
        settings.setValue(setting_keys::kReconnect, true);
        settings.setValue(setting_keys::kReconnectDelayMs, kFirstDelayMs);
        Attach(connection, dispatcher);
    }

    // Counts over all connections to this server, so the first log-on is included: one
    // reconnection makes it 2.
    int logOns() const { return int(server.received().count("1#@&#ann:secret")); }

    bool LoseTheConnection() {
        server.CloseClient();
        // Returns once the session itself has noticed the loss, so that the checks that follow do
        // not see the old online state.
        return QTest::qWaitFor([&] { return !session.online; }, 5000);
    }

    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = boxes,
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
                                              .boxes = boxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};

TEST_F(ReconnectTest, ALostConnectionLogsOnAgainSilentlyOverTheServerList) {
    // The first name cannot resolve, as "invalid" is a reserved domain, and the second address
    // refuses. Each round therefore has to pass two failing hosts before it reaches the server.
    WriteFile(path("hosts.txt"), "nothing.invalid\r\n127.0.0.2\r\n127.0.0.1\r\n");
    ASSERT_TRUE(LogOn());
    // The first host refused: that box belongs to the user's log-on.
    boxes.boxes.clear();
    QSignalSpy lost(&connection, &ServerSession::reconnecting);
    QSignalSpy back(&connection, &ServerSession::reconnected);
    ASSERT_TRUE(LoseTheConnection());
    EXPECT_TRUE(session.reconnecting);
    EXPECT_EQ(ui.networkStatus, "Network Status : OffLine");

    ASSERT_TRUE(QTest::qWaitFor([&] { return logOns() == 2; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.online; }, 5000));
    EXPECT_FALSE(session.reconnecting);
    EXPECT_EQ(ui.networkStatus, "Network Status : OnLine");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join('|').toStdString();
    // One loss gives one signal of each kind, however many hosts were tried.
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(back.count(), 1);
}

TEST_F(ReconnectTest, TriesGoOnWithoutBoxesUntilTheServerIsBack) {
    WriteFile(path("hosts.txt"), "nothing.invalid\r\n127.0.0.1\r\n");
    settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(LogOn());
    boxes.boxes.clear();
    QSignalSpy back(&connection, &ServerSession::reconnected);
    const quint16 port = server.port();
    // Comes before the connection is closed, or the first try could still reach the old server.
    // The port was read beforehand, because the new server must take the same one.
    server.StopListening();
    ASSERT_TRUE(LoseTheConnection());
    QTest::qWait(kSeveralTriesMs);
    EXPECT_TRUE(session.reconnecting);
    EXPECT_FALSE(session.online);

    FakeChatServer restarted(QHostAddress(QStringLiteral("127.0.0.1")), port);
    ASSERT_TRUE(restarted.isListening());
    ASSERT_TRUE(restarted.WaitForMessages(1));
    // The new server starts with an empty list, so its first message is the log-on of a try.
    EXPECT_EQ(restarted.received().first(), "1#@&#ann:secret");
    EXPECT_TRUE(session.online);
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join('|').toStdString();
}

TEST_F(ReconnectTest, NoTriesAfterTheServersVerdictsOrWithTheSettingOff) {
    struct Case {
        QByteArray lastMessage;
        bool reconnect;
    };
    const std::vector<Case> cases = {
        {"1006", true},
        {"1007", true},
        {"1000#@&#You logged on from another place", true},
        {"", false},
    };
    for (const auto& [lastMessage, reconnect] : cases) {
        // Set anew for each case: the first three have Reconnect on, so the server's message alone
        // must prevent the tries; the last has it off and gets no message.
        settings.setValue(setting_keys::kReconnect, reconnect);
        // The user's Log_On: a verdict of an earlier connection no longer holds.
        const int before = logOns();
        connection.ConnectAndLogOn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logOns() == before + 1; }, 5000));
        if (!lastMessage.isEmpty()) {
            ASSERT_TRUE(Serve(lastMessage));
        }
        ASSERT_TRUE(LoseTheConnection());
        QTest::qWait(kSeveralTriesMs);
        // Each case adds the user's own log-on and nothing more, so the count goes from 0 to 4
        // over the four cases.
        EXPECT_EQ(logOns(), before + 1) << lastMessage.toStdString();
        EXPECT_FALSE(session.reconnecting) << lastMessage.toStdString();
    }
}

TEST_F(ReconnectTest, AnotherNoticeDoesNotStopTheTries) {
    ASSERT_TRUE(LogOn());
    // The same 1000 message that stops the tries when it tells of a log-on from another place.
    // Here the text differs, so the number alone must not decide.
    ASSERT_TRUE(Serve("1000#@&#Maintenance at five"));
    ASSERT_TRUE(LoseTheConnection());
    EXPECT_TRUE(QTest::qWaitFor([&] { return logOns() == 2; }, 5000));
}

TEST_F(ReconnectTest, LogOffStopsTheTriesBeforeOrWhileTheyRun) {
    ASSERT_TRUE(LogOn());
    connection.LogOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.online; }, 5000));
    QTest::qWait(kSeveralTriesMs);
    EXPECT_EQ(logOns(), 1);
    EXPECT_FALSE(session.reconnecting);

    // A first pause of 200 ms leaves time to log off before the first try. The 400 ms wait then
    // runs past the moment when that try was due.
    settings.setValue(setting_keys::kReconnectDelayMs, kSeveralTriesMs / 2);
    connection.ConnectAndLogOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logOns() == 2; }, 5000));
    ASSERT_TRUE(LoseTheConnection());
    ASSERT_TRUE(session.reconnecting);
    connection.LogOff();
    EXPECT_FALSE(session.reconnecting);
    QTest::qWait(kSeveralTriesMs);
    EXPECT_EQ(logOns(), 2);
    EXPECT_FALSE(session.online);
}

TEST_F(ReconnectTest, LogOnDuringTheTriesRunsTheUsersOwnSequence) {
    WriteFile(path("hosts.txt"), "127.0.0.2\r\n127.0.0.1\r\n");
    // A minute's pause keeps the automatic tries out of the 5 second wait, so the second log-on
    // can come from ConnectAndLogOn alone.
    settings.setValue(setting_keys::kReconnectDelayMs, 60000);
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(LoseTheConnection());
    boxes.boxes.clear();
    connection.ConnectAndLogOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logOns() == 2; }, 5000));
    EXPECT_FALSE(session.reconnecting);
    // The user's own sequence shows its boxes.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// 32000 doubled would be 64000, which is cut to 60000, and the pause then stays there.
TEST(ReconnectScheduleTest, EachPauseDoublesUpToAMinute) {
    std::vector<int> delays = {1000};
    while (delays.size() < 9) {
        delays.push_back(NextReconnectDelayMs(delays.back()));
    }
    EXPECT_EQ(delays,
              (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

}  // namespace
