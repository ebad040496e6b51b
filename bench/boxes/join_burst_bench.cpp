// A burst of 10,000 JoinRequest messages from 10,000 names through the real connection,
// dispatch and message boxes (offscreen; nobody answers them), then room lines. Prints how
// long a room line sent right behind the burst takes to show, how long one sent afterwards
// takes while the questions are open, how many boxes are open, and the memory used.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "chat/room_chat_dlg.h"
#include "resources/message_box_service.h"
#include "tests/support/logged_on_fixture.h"

namespace {

constexpr int kRequests = 10000;

// Reads the resident size from Linux's /proc. A line such as "VmRSS: 51200 kB" loses its
// six-character label and the blanks, and the first word left is 51200. Gives -1 when the file or
// the line is missing.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

int OpenBoxes() {
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The condition counts as 1 for a visible message box and as 0 for other or hidden
        // windows.
        open += qobject_cast<QMessageBox*>(window) && window->isVisible();
    }
    return open;
}

// The real room chat window; notes when a line arrives.
class TimedChat : public RoomChatWindow {
  public:
    TimedChat(MessageSender& sender, const SessionState& session) : chat_(sender, session) {}
    void AppendHistory(const QString& line) override {
        chat_.AppendHistory(line);
        // Noted after the real window has taken the line, so the measured time includes the
        // append.
        NoteLine(line);
    }
    void AppendRoomLine(const QString& sender, const QString& text) override {
        chat_.AppendRoomLine(sender, text);
        NoteLine(text);
    }
    void AppendMemberLine(const QString& name, MemberChange change) override {
        // Member changes are passed on without being noted; onLine hears of history and room lines
        // only.
        chat_.AppendMemberLine(name, change);
    }
    void ShowChatWindow() override { chat_.ShowChatWindow(); }
    void ShowChatWindowWithoutFocus() override { chat_.ShowChatWindowWithoutFocus(); }
    void HideChatWindow() override { chat_.HideChatWindow(); }
    bool IsChatWindowShown() const override { return chat_.IsChatWindowShown(); }

    // Empty until main sets it after the log-on; lines that come earlier are shown but not timed.
    std::function<void(const QString&)> onLine;

  private:
    void NoteLine(const QString& line) {
        if (onLine) {
            onLine(line);
        }
    }

    CRoomChatDlg chat_;
};

// The members are built from top to bottom, so the order matters: the boxes and the chat come
// before the connection and the dispatcher that are given them, and the connection comes before
// the dispatcher, which uses it as sender and for the log-on. Attach waits for the constructor
// body, when all of them exist.
struct Client : LoggedOnFixture {
    Client() { Attach(connection, dispatcher); }

    MessageBoxService realBoxes;
    TimedChat chat{ui, session};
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
                                              .roomChat = chat,
                                              .cams = ui,
                                              .columns = ui,
                                              .peers = ui,
                                              .boxes = realBoxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};

QByteArray Burst() {
    QByteArray burst;
    for (int i = 0; i < kRequests; ++i) {
        // Request 7 becomes 111#@&#user7 and a zero byte, which ends the message. The zero is
        // appended as a char, since a string literal holding it would count as empty.
        burst += "111#@&#user" + QByteArray::number(i) + '\0';
    }
    return burst;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        // Has to be set before QApplication picks its platform. The last argument 0 keeps a
        // platform that is already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    Client client;
    if (!client.LogOn()) {
        std::fprintf(stderr, "log-on failed\n");
        return 1;
    }
    // Taken after the log-on, so the growth printed later leaves out what the client itself needs.
    const long before = ResidentKiB();
    QElapsedTimer clock;
    qint64 behindBurstMs = -1;
    qint64 afterBurstMs = -1;
    client.chat.onLine = [&](const QString& line) {
        // Compared by its ending, so whatever the window puts before the text does not matter.
        if (line.endsWith(QStringLiteral("behind the burst"))) {
            behindBurstMs = clock.elapsed();
            // The pause gives the event loop time to work off what the burst left. The clock
            // restarts after it, so the second figure leaves the 200 ms out.
            QTimer::singleShot(200, [&] {
                clock.restart();
                client.server.SendMessage("113#@&#carol#@&#after the burst");
            });
        } else if (line.endsWith(QStringLiteral("after the burst"))) {
            afterBurstMs = clock.elapsed();
            std::printf("room line sent behind %d JoinRequest: shown after %lld ms\n", kRequests,
                        static_cast<long long>(behindBurstMs));
            std::printf("room line sent while the questions are open: shown after %lld ms\n",
                        static_cast<long long>(afterBurstMs));
            std::printf("message boxes open: %d\n", OpenBoxes());
            std::printf("resident memory: %ld KiB before the burst, %ld KiB after (+%ld KiB)\n",
                        before, ResidentKiB(), ResidentKiB() - before);
            std::fflush(stdout);
            // Ends the process without destroying the client and its thousands of open boxes. This
            // also skips the flushing of stdio, hence the fflush before it.
            std::_Exit(0);
        }
    };
    // The limit covers both room lines. It runs on the same event loop as the client, so it can
    // fire late while the loop is busy.
    QTimer::singleShot(20000, [] {
        std::fprintf(stderr, "no room line within 20 s\n");
        std::_Exit(1);
    });
    clock.start();
    // One call sends everything, so the room line follows the last request directly in the stream.
    // The clock already runs while the burst is put together.
    client.server.SendRaw(Burst() + QByteArray("113#@&#carol#@&#behind the burst") + '\0');
    return app.exec();
}
