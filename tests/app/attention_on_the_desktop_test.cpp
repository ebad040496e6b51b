/*
 * Runs the built program as a separate process on a private X display and D-Bus session and
 * observes from outside how it asks for attention. SetUp brings up the desktop, the notification
 * service and the client's files before it launches the program, then moves the focus to another
 * window. The test sends chat messages through the fake server and checks two results: the state
 * that the window manager keeps for the program's windows, and the notifications recorded on the
 * bus.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "session/line_file.h"
#include "session/settings.h"
#include "tests/app/desktop_session.h"
#include "tests/app/recording_notification_service.h"
#include "tests/support/fake_chat_server.h"

namespace {

// The server sends "bob" in lower case; the question shows the name in capitals.
const QString kJoinQuestion = QStringLiteral("User BOB wants to join this room, allow ?");

// The real program on a desktop of its own, logged on as alice to a fake server, with a
// recording notification service on a session bus of its own, and another program's window
// active.
class AttentionOnTheDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Where one of these tools is absent the test is skipped, not failed.
        const QStringList missing = DesktopSession::Missing(
            {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop"),
             QStringLiteral("xmessage"), QStringLiteral("dbus-daemon")});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "not installed: " << missing.join(QLatin1Char(' ')).toStdString();
        }
        ASSERT_TRUE(desktop.Start());
        ASSERT_FALSE(bus.address().isEmpty());
        // The service is on the bus before the program starts, so no early notification can miss
        // it.
        ASSERT_TRUE(notifications.Register(bus.Connect(QStringLiteral("notifications"))));
        WriteClientFiles();
        QProcessEnvironment environment;
        // The private bus and the folders below keep the run apart from the user's own session and
        // settings.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           folder.filePath(QStringLiteral("data")));
        ovalo = &desktop.Run(QStringLiteral(OVALO_EXECUTABLE), {}, environment, folder.path());
        // A first message at the server proves that the program has connected. Its window may
        // appear later, hence the separate wait.
        ASSERT_TRUE(server.WaitForMessages(1, DesktopSession::kWaitMs));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !desktop.WindowsOf(ovalo->processId()).isEmpty(); },
                            DesktopSession::kWaitMs));
        // A window of another program takes the focus, as when the user has gone elsewhere.
        desktop.Run(QStringLiteral("xmessage"), {QStringLiteral("elsewhere")});
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // An empty answer means that no window is active, which does not yet count as
                // focus elsewhere.
                const QString active = desktop.ActiveWindow();
                return !active.isEmpty() && !desktop.WindowsOf(ovalo->processId()).contains(active);
            },
            DesktopSession::kWaitMs));
    }

    void WriteClientFiles() const {
        line_file::WriteLines(folder.filePath(QStringLiteral("hosts.txt")),
                              {QStringLiteral("127.0.0.1")});
        line_file::WriteLines(folder.filePath(QStringLiteral("username.txt")),
                              {QStringLiteral("alice:pw")});
        QDir(folder.path()).mkpath(QStringLiteral("favorites"));
        // Lies under the folder set as XDG_CONFIG_HOME. The values are on disk once this object is
        // destroyed at the end of the function, before the program is launched.
        QSettings ini(folder.filePath(QStringLiteral(
                          "config/Local AppWizard-Generated Applications/Yarnlet.conf")),
                      QSettings::IniFormat);
        // The port is the one the fake server reports, so no fixed port has to be free.
        ini.setValue(setting_keys::kServerPort, server.port());
        ini.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
        ini.setValue(setting_keys::kEncoderPort, 0);
        // These GStreamer test sources generate live picture and sound, so neither camera nor
        // microphone is needed.
        ini.setValue(setting_keys::kVideoInput, QStringLiteral("videotestsrc is-live=true"));
        ini.setValue(setting_keys::kAudioInput, QStringLiteral("audiotestsrc is-live=true"));
        ini.setValue(setting_keys::kDataFolder, folder.filePath(QStringLiteral("data/OvaloData")));
        ini.setValue(setting_keys::kFavoritesFolder, folder.filePath(QStringLiteral("favorites")));
    }

    // Whether the window manager shows a window of the program as asking for attention.
    bool OvaloAsksForAttention() const {
        for (const QString& window : desktop.WindowsOf(ovalo->processId())) {
            // The property can hold several states at once, so its text is searched for this one;
            // a single marked window is enough.
            if (desktop.WindowProperty(window, QStringLiteral("_NET_WM_STATE"))
                    .contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION"))) {
                return true;
            }
        }
        return false;
    }

    DesktopSession desktop;
    PrivateSessionBus bus;
    RecordingNotificationService notifications{
        {QStringLiteral("body"), QStringLiteral("body-markup")}};
    FakeChatServer server;
    QTemporaryDir folder;
    // Null until SetUp has launched the program.
    QProcess* ovalo = nullptr;
};

// The program learns that it lost the focus a little after the window manager moved it, so
// the room goes on talking until a line has found it elsewhere.
TEST_F(AttentionOnTheDesktopTest, ARoomLineMarksTheWindowAndAJoinQuestionNotifiesOnce) {
    // Without an unmarked start, the loop below would prove nothing.
    ASSERT_FALSE(OvaloAsksForAttention());
    bool marked = false;
    // Sends at most 20 lines, waits up to one second after each and stops at the first mark.
    for (int line = 0; line < 20 && !marked; ++line) {
        server.SendMessage("113#@&#bob#@&#hello there");
        marked = QTest::qWaitFor([this] { return OvaloAsksForAttention(); }, 1000);
    }
    EXPECT_TRUE(marked);
    // The line does not mention alice, so it marks the window without a notification.
    EXPECT_TRUE(notifications.notifications().isEmpty());

    server.SendMessage("111#@&#bob");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !notifications.notifications().isEmpty(); },
                                DesktopSession::kWaitMs));
    // Gives a second notification for the same question time to arrive before the count is
    // checked.
    QTest::qWait(500);
    ASSERT_EQ(notifications.notifications().size(), 1);
    EXPECT_EQ(notifications.notifications().front().body, kJoinQuestion);
    EXPECT_EQ(notifications.notifications().front().summary, QStringLiteral("Ovalo"));
}

}  // namespace
