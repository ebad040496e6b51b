#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/client_wiring.h"
#include "app/first_log_on.h"
#include "app/main_frame.h"
#include "session/line_file.h"
#include "session/server_session.h"
#include "tests/support/box_user.h"
#include "tests/support/fake_chat_server.h"

namespace {

// The program's start-up with real boxes and dialogs, run inside the application's own
// event loop, where closing the last window ends the program.
class FirstLogOnTest : public ::testing::Test {
  protected:
    FirstLogOnTest() {
        QSettings ini(settingsFile(), QSettings::IniFormat);
        ini.setValue(setting_keys::kServerPort, server.port());
        ini.setValue(setting_keys::kDataFolder, folder.filePath("data"));
        ini.setValue(setting_keys::kConnectTimeoutMs, 3000);
        // The encoder serves on loopback and a port of the system's choosing: on a port in
        // use it would open a box while the wiring is built, before any user is there to close
        // it.
        ini.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
        ini.setValue(setting_keys::kEncoderPort, 0);
    }
    ~FirstLogOnTest() override { QApplication::setQuitOnLastWindowClosed(true); }

    QString settingsFile() const { return folder.filePath("ovalo.ini"); }
    void WriteLines(const QString& name, const QStringList& lines) {
        line_file::WriteLines(folder.filePath(name), lines);
    }

    // Runs the first log-on in the event loop until the program ends, or for at most 20 s.
    void RunUntilTheProgramEnds() {
        QTimer::singleShot(0, [this] {
            RunFirstLogOn(wiring->connection(), wiring->document(), [this] {
                mainWindowShown = true;
                wiring->mainWindow().show();
                QCoreApplication::quit();
            });
        });
        QTimer::singleShot(20000, [this] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QApplication::exec();
    }

    FakeChatServer server;
    QTemporaryDir folder;
    std::unique_ptr<ClientWiring> wiring;
    bool mainWindowShown = false;
    bool timedOut = false;
};

TEST_F(FirstLogOnTest, ClosingTheBoxesOfRefusingHostsGoesOnToTheNextHost) {
    WriteLines("hosts.txt", {"127.0.0.2", "127.0.0.3", "127.0.0.1"});
    WriteLines("username.txt", {"ann:pw"});
    wiring = std::make_unique<ClientWiring>(ClientPlace{settingsFile(), folder.path()});
    QStringList closedBoxes;
    const auto closeBox = [&] {
        closedBoxes << BoxUser::OpenBox()->text();
        BoxUser::Answer(QMessageBox::Ok);
    };
    BoxUser user(15000);
    user.When(&BoxUser::BoxIsOpen, closeBox).When(&BoxUser::BoxIsOpen, closeBox);
    RunUntilTheProgramEnds();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(closedBoxes.size(), 2);
    EXPECT_TRUE(mainWindowShown);
    EXPECT_TRUE(wiring->session().online);
    EXPECT_TRUE(server.WaitForMessages(1));
}

TEST_F(FirstLogOnTest, ClosingTheLogOnDialogEndsTheProgram) {
    WriteLines("hosts.txt", {"127.0.0.1"});
    wiring = std::make_unique<ClientWiring>(ClientPlace{settingsFile(), folder.path()});
    BoxUser user(15000);
    user.When([] { return QApplication::activeModalWidget() != nullptr; },
              [] { QApplication::activeModalWidget()->close(); });
    RunUntilTheProgramEnds();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(user.done());
    EXPECT_FALSE(mainWindowShown);
    EXPECT_EQ(server.clientCount(), 0);
}

}  // namespace
