/*
 * Drives the sign-up dialog over real sockets against a FakeChatServer, with a temporary folder as
 * the current one. ConnectToServer tries the hosts of hosts.txt and then shows the dialog;
 * Continue checks the fields, sends 1002 with user:password and the e-mail address, and shows the
 * wait cursor until a reply comes. The reply 390 writes the log-on line to username.txt and closes
 * the dialog, while a refusal leaves the form open for another try. The last test uses the socket
 * without the dialog.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/settings.h"
#include "signup/sign_up_dlg.h"
#include "signup/sign_up_socket.h"
#include "tests/support/box_user.h"
#include "tests/support/fake_chat_server.h"
#include "tests/support/recording_box_service.h"
#include "tests/support/scoped_environment.h"
#ifdef TOVRIN_EXECUTABLE
#include "tests/server/tovrin_process.h"
#endif

namespace {

// Holds the site name that the fixture puts into the settings, so the two must change together.
const QString kConnectionFailed =
    QStringLiteral("Connection failed, Please go to www.test.example to get an ip address ");
const QString kFillOut = QStringLiteral("Please fill out all fields");
const QString kOffline =
    QStringLiteral("It seems u're offline or server is down, please try later");
const QString kRefused = QStringLiteral("Please select another user name and password");
const QString kSuccess = QStringLiteral("Registration successfull");

class SignUpTest : public ::testing::Test {
  protected:
    // All members, the dialog included, are built before this body runs. The current folder, the
    // port and the site name therefore work only because the dialog looks them up later.
    SignUpTest()
        : previousFolder_(QDir::currentPath()), settings_(folder_.filePath("kestrup.ini")) {
        QDir::setCurrent(folder_.path());
        settings_.setValue(setting_keys::kServerPort, server_.port());
        settings_.setValue(setting_keys::kVendorSiteName, QStringLiteral("www.test.example"));
    }
    // Runs before the members are destroyed, so the process has left folder_ by the time it is
    // removed.
    ~SignUpTest() override { QDir::setCurrent(previousFolder_); }

    void WriteFile(const QString& name, const QByteArray& content) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadFile(const QString& name) {
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Runs the dialog's start-up until it shows itself.
    void Start() {
        dialog_.ConnectToServer();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isVisible(); }, 5000));
    }

    void StartConnected() {
        WriteFile("hosts.txt", "127.0.0.1\n");
        Start();
        ASSERT_TRUE(server_.WaitForClient());
    }

    // The suffix is an index into the sorted list: 0 is .com, and -1 leaves nothing selected.
    void Fill(const QString& user, const QString& password, const QString& email, int suffix) {
        Edit("userNameEdit")->setText(user);
        Edit("passwordEdit")->setText(password);
        Edit("emailEdit")->setText(email);
        Suffixes()->setCurrentIndex(suffix);
    }

    void PressContinue() {
        QTest::mouseClick(dialog_.findChild<QPushButton*>("continueButton"), Qt::LeftButton);
    }

    // Widgets are found by object name, so renaming one in the dialog makes this return nullptr.
    QLineEdit* Edit(const char* name) { return dialog_.findChild<QLineEdit*>(name); }
    QComboBox* Suffixes() { return dialog_.findChild<QComboBox*>("suffixList"); }
    CSignUpSocket* Socket() { return dialog_.findChild<CSignUpSocket*>(); }
    bool Waiting() { return dialog_.cursor().shape() == Qt::WaitCursor; }

    QTemporaryDir folder_;
    QString previousFolder_;
    FakeChatServer server_;
    Settings settings_;
    RecordingBoxService boxes_;
    CSignUpDlg dialog_{settings_, boxes_};
};

TEST_F(SignUpTest, DialogStartsWithSortedSuffixesAndNothingSelected) {
    ASSERT_NE(Suffixes(), nullptr);
    QStringList items;
    for (int i = 0; i < Suffixes()->count(); ++i) {
        items << Suffixes()->itemText(i);
    }
    EXPECT_EQ(items, QStringList({".com", ".gov", ".mil", ".net", ".org"}));
    EXPECT_EQ(Suffixes()->currentIndex(), -1);
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog_.windowTitle(), "Registration");
}

TEST_F(SignUpTest, EmptyLineOfServerListIsPassedOverSilently) {
    WriteFile("hosts.txt", "\r\n127.0.0.1\r\n");
    Start();
    EXPECT_TRUE(server_.WaitForClient());
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SignUpTest, EachUnreachableHostShowsOneBoxBeforeTheDialog) {
    WriteFile("hosts.txt", "127.0.0.2\n127.0.0.3\n127.0.0.1\n");
    dialog_.ConnectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_.isVisible(); }, 5000));
    ASSERT_TRUE(server_.WaitForClient());
    ASSERT_EQ(boxes_.texts(), QStringList({kConnectionFailed, kConnectionFailed}));
    // These boxes come before the dialog is visible and have no owner, unlike the ones that
    // Continue shows.
    for (const auto& box : boxes_.boxes) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_TRUE(box.caption.isEmpty());
        EXPECT_EQ(box.icon, BoxIcon::Stop);
    }
}

TEST_F(SignUpTest, ContinueSendsTheRequestWithOneZeroByte) {
    StartConnected();
    Fill("name", "pw", "mail", Suffixes()->findText(".net"));
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(1));
    EXPECT_TRUE(Waiting());
    server_.SendMessage("390");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 5000));
    EXPECT_EQ(server_.received(), QList<QByteArray>({"1002#@&#name:pw#@&#mail.net"}));
}

// Started in the home folder, as the application menu starts it (and as Ovalo, started
// there, starts it), it reads the server list from and writes the log-on line to the
// per-user folder, where Ovalo's own FilePaths look for them.
TEST_F(SignUpTest, StartedInTheHomeFolderUsesTheFilesOvaloUsesThere) {
    // The home folder is now also the current one, which makes the dialog use the per-user folder
    // instead. Both variables must be set before ovalos is built and stay set until the end of the
    // test, since the dialog looks up the same paths.
    const ScopedEnvironment home("HOME", folder_.path().toUtf8());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", folder_.filePath("data").toUtf8());
    const FilePaths ovalos(settings_);
    ASSERT_EQ(ovalos.hostsFile(), folder_.filePath("data/OvaloData/hosts.txt"));
    line_file::WriteLines(ovalos.hostsFile(), {QStringLiteral("127.0.0.1")});

    Start();
    ASSERT_TRUE(server_.WaitForClient());
    Fill("name", "pw", "mail", 0);
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(1));
    server_.SendMessage("390");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 5000));
    EXPECT_EQ(line_file::ReadLines(ovalos.logOnFile()), QStringList{"name:pw"});
    EXPECT_EQ(ReadFile("username.txt"), "<missing>");
}

TEST_F(SignUpTest, MissingTextOrSuffixSendsNothing) {
    struct Case {
        const char* user;
        const char* password;
        const char* email;
        int suffix;
    };
    // Each row lacks just one thing, so each of the four checks is needed to get four boxes.
    const Case cases[] = {{"name", "pw", "mail", -1},
                          {"", "pw", "mail", 0},
                          {"name", "", "mail", 0},
                          {"name", "pw", "", 0}};
    StartConnected();
    for (const Case& c : cases) {
        Fill(c.user, c.password, c.email, c.suffix);
        PressContinue();
        EXPECT_FALSE(Waiting());
    }
    ASSERT_EQ(boxes_.texts(), QStringList(std::size(cases), kFillOut));
    EXPECT_EQ(boxes_.boxes.front().owner, &dialog_);
    EXPECT_EQ(boxes_.boxes.front().caption, "Kestrup");
    EXPECT_EQ(boxes_.boxes.front().icon, BoxIcon::Stop);

    // The first message the server sees is the first complete request.
    Fill("later", "pw", "mail", 0);
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(1));
    EXPECT_EQ(server_.received().front(), "1002#@&#later:pw#@&#mail.com");
}

TEST_F(SignUpTest, WithoutServerContinueShowsOfflineBoxAndEnds) {
    // No hosts.txt was written, so there is no connection, yet the dialog shows itself without a
    // box. Only Continue reports the failure and then ends the dialog.
    Start();
    Fill("name", "pw", "mail", 0);
    PressContinue();
    ASSERT_EQ(boxes_.texts(), QStringList({kOffline}));
    EXPECT_EQ(boxes_.boxes.front().owner, &dialog_);
    EXPECT_EQ(boxes_.boxes.front().caption, "Kestrup");
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(ReadFile("username.txt"), "<missing>");
}

TEST_F(SignUpTest, EnterInAFieldClosesTheDialog) {
    StartConnected();
    Fill("name", "pw", "mail", 0);
    // Return does not press Continue: the dialog ends as rejected even with all fields filled in.
    QTest::keyClick(Edit("userNameEdit"), Qt::Key_Return);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

// The log-on file holds the password as plain text, so an accepted sign-up must leave none of
// these rights on it.
constexpr QFileDevice::Permissions kGroupOrOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

enum class Outcome { Accepted, Refused, NoReply };

// The chunks are the raw bytes of the reply, zero byte included where there is one. With
// serverCloses the server then ends the connection, which also ends a reply that had no zero byte.
struct ReplyCase {
    const char* label;
    QList<QByteArray> chunks;
    bool serverCloses;
    Outcome outcome;
};

// Googletest finds this by the argument's type and prints the label instead of the raw bytes of
// the struct.
void PrintTo(const ReplyCase& reply, std::ostream* out) {
    *out << reply.label;
}

class SignUpReplyTest : public SignUpTest, public ::testing::WithParamInterface<ReplyCase> {};

// Each chunk arrives in a read of its own.
TEST_P(SignUpReplyTest, OnlyTheAcceptanceWritesTheLogOnFile) {
    const ReplyCase& reply = GetParam();
    // Longer than the line name:pw that an acceptance writes, so old bytes left behind it would
    // show. For the other outcomes this content must stay untouched.
    WriteFile("username.txt", "someone.longer:secret\r\n");
    StartConnected();
    Fill("name", "pw", "mail", 0);
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(1));
    QSignalSpy reads(Socket(), &QTcpSocket::readyRead);
    for (const QByteArray& chunk : reply.chunks) {
        server_.SendRaw(chunk);
        // Without this wait two chunks could arrive in one read, and the split reply would be
        // tested as a whole one.
        ASSERT_TRUE(reads.wait(5000));
    }
    if (reply.serverCloses) {
        QSignalSpy closed(Socket(), &QTcpSocket::disconnected);
        server_.CloseClient();
        ASSERT_TRUE(closed.wait(5000));
    }

    EXPECT_FALSE(Waiting());
    switch (reply.outcome) {
        case Outcome::Accepted:
            ASSERT_EQ(boxes_.texts(), QStringList({kSuccess}));
            EXPECT_EQ(boxes_.boxes.front().caption, "SUCCESS");
            EXPECT_EQ(boxes_.boxes.front().icon, BoxIcon::None);
            EXPECT_EQ(boxes_.boxes.front().owner, nullptr);
            EXPECT_EQ(ReadFile("username.txt"), "name:pw\r\n");
            EXPECT_FALSE(
                QFile::permissions(folder_.filePath("username.txt")).testAnyFlags(kGroupOrOthers));
            EXPECT_FALSE(dialog_.isVisible());
            EXPECT_EQ(dialog_.result(), QDialog::Accepted);
            break;
        case Outcome::Refused:
            ASSERT_EQ(boxes_.texts(), QStringList({kRefused}));
            EXPECT_TRUE(boxes_.boxes.front().caption.isEmpty());
            EXPECT_EQ(boxes_.boxes.front().icon, BoxIcon::Stop);
            EXPECT_EQ(ReadFile("username.txt"), "someone.longer:secret\r\n");
            EXPECT_TRUE(dialog_.isVisible());
            EXPECT_EQ(Edit("userNameEdit")->text(), "name");
            break;
        case Outcome::NoReply:
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_EQ(ReadFile("username.txt"), "someone.longer:secret\r\n");
            EXPECT_TRUE(dialog_.isVisible());
            break;
    }
}

// Only the exact text 390 is an acceptance; a separator or a line end after it makes it a refusal.
// A reply ends at its zero byte, so the bytes after it in 390\0more change nothing, and a lone
// zero byte is an empty reply, which is refused. QByteArray("390", 4) takes in the zero that ends
// the literal, while the plain "390" has none and counts only once the server closes. A close with
// no bytes at all is no reply: no box, and the form stays open.
INSTANTIATE_TEST_SUITE_P(
    Replies, SignUpReplyTest,
    ::testing::Values(
        ReplyCase{"Whole", {QByteArray("390", 4)}, false, Outcome::Accepted},
        ReplyCase{"SplitOverTwoReads", {"39", QByteArray("0", 2)}, false, Outcome::Accepted},
        ReplyCase{"FollowedByMoreBytes", {QByteArray("390\0more", 8)}, false, Outcome::Accepted},
        ReplyCase{"EndedByServerClose", {"390"}, true, Outcome::Accepted},
        ReplyCase{"WithSeparator", {QByteArray("390#@&#x", 9)}, false, Outcome::Refused},
        ReplyCase{"WithLineEnd", {QByteArray("390\r\n", 6)}, false, Outcome::Refused},
        ReplyCase{"Empty", {QByteArray("", 1)}, false, Outcome::Refused},
        ReplyCase{"ServerClosesWithoutReply", {}, true, Outcome::NoReply}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SignUpTest, RefusedSignUpCanBeRetriedOnTheSameConnection) {
    StartConnected();
    Fill("taken", "pw", "mail", 0);
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(1));
    server_.SendMessage("391");
    // The boxes add up, so the wait is for a number of them. The refusal must be handled before
    // the form is filled in again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.boxes.size() == 1; }, 5000));

    Fill("free", "pw2", "mail", 0);
    PressContinue();
    ASSERT_TRUE(server_.WaitForMessages(2));
    server_.SendMessage("390");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.boxes.size() == 2; }, 5000));
    EXPECT_EQ(boxes_.texts(), QStringList({kRefused, kSuccess}));
    EXPECT_EQ(ReadFile("username.txt"), "free:pw2\r\n");
    EXPECT_EQ(server_.clientCount(), 1);
}

// serverListens tells whether the server still takes new connections after it has closed the first
// one.
struct ReconnectCase {
    const char* label;
    bool serverListens;
};

void PrintTo(const ReconnectCase& reconnect, std::ostream* out) {
    *out << reconnect.label;
}

class SignUpReconnectTest : public SignUpTest,
                            public ::testing::WithParamInterface<ReconnectCase> {};

// The server closed the connection while the form was being filled in: Continue connects
// again without a word, and only a failure to do so says the server is down.
TEST_P(SignUpReconnectTest, ContinueConnectsAgainOnceWhenTheServerHasClosed) {
    StartConnected();
    QSignalSpy closed(Socket(), &QTcpSocket::disconnected);
    if (!GetParam().serverListens) {
        // Stopped before the close, so that no new connection can get through in between.
        server_.StopListening();
    }
    server_.CloseClient();
    ASSERT_TRUE(closed.wait(5000));

    Fill("name", "pw", "mail", Suffixes()->findText(".org"));
    PressContinue();
    if (!GetParam().serverListens) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 5000));
        EXPECT_EQ(boxes_.texts(), QStringList({kOffline}));
        EXPECT_EQ(dialog_.result(), QDialog::Rejected);
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(ReadFile("username.txt"), "<missing>");
        return;
    }
    // Continue was pressed once: the request goes out by itself as soon as the new connection
    // stands.
    ASSERT_TRUE(server_.WaitForMessages(1));
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(server_.received(), QList<QByteArray>({"1002#@&#name:pw#@&#mail.org"}));
    server_.SendMessage("390");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 5000));
    EXPECT_EQ(boxes_.texts(), QStringList({kSuccess}));
    EXPECT_EQ(ReadFile("username.txt"), "name:pw\r\n");
}

INSTANTIATE_TEST_SUITE_P(Reconnects, SignUpReconnectTest,
                         ::testing::Values(ReconnectCase{"ServerListens", true},
                                           ReconnectCase{"ServerGone", false}),
                         [](const auto& info) { return std::string(info.param.label); });

#ifdef TOVRIN_EXECUTABLE
// The whole sign-up against the reference server, with the form filled in more slowly than
// the server waits for a connection to log on.
TEST_F(SignUpTest, AFormFilledInSlowerThanTheServerWaitsStillSignsUp) {
    // This server closes a connection that has not logged on after the time given here, which the
    // test waits for below before it presses Continue.
    TovrinProcess tovrin({"--log-on-timeout", "1"});
    ASSERT_TRUE(tovrin.Start()) << tovrin.log().toStdString();
    settings_.setValue(setting_keys::kServerPort, tovrin.port());
    WriteFile("hosts.txt", "127.0.0.1\n");
    Start();
    ASSERT_EQ(Socket()->state(), QAbstractSocket::ConnectedState);
    QSignalSpy closed(Socket(), &QTcpSocket::disconnected);

    QTest::keyClicks(Edit("userNameEdit"), "slowhand");
    QTest::keyClicks(Edit("passwordEdit"), "pw");
    QTest::keyClicks(Edit("emailEdit"), "slow");
    // With nothing selected, Down moves to the first suffix.
    QTest::keyClick(Suffixes(), Qt::Key_Down);
    ASSERT_TRUE(closed.wait(5000));
    PressContinue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }, 5000));
    EXPECT_EQ(boxes_.texts(), QStringList({kSuccess}));
    EXPECT_EQ(ReadFile("username.txt"), "slowhand:pw\r\n");
    EXPECT_TRUE(tovrin.WaitForLog("account created: slowhand"));
}
#endif

}  // namespace

namespace {

// A reply that arrives while the box of an earlier one is open is handed out at once.
TEST(SignUpSocketTest, ReplyArrivingWhileABoxIsOpenIsHandedOutAtOnce) {
    FakeChatServer server;
    CSignUpSocket socket(200);
    QList<bool> replies;
    bool secondWhileOpen = false;
    // The first reply opens a modal box, whose exec runs an event loop inside this handler. The
    // second reply has to reach the handler through that loop, while the first call is still on
    // the stack.
    QObject::connect(&socket, &CSignUpSocket::replyReceived, [&](bool accepted) {
        replies << accepted;
        if (replies.size() == 1) {
            QMessageBox box;
            box.exec();
        }
    });
    BoxUser user;
    // The first step sends the second reply once the box is open. The next step waits for that
    // reply, notes whether the box is still open and only then closes it. If the socket held the
    // reply back until the handler returned, the box would never be answered.
    user.When(&BoxUser::BoxIsOpen, [&] { server.SendMessage("390"); })
        .When([&] { return replies.size() == 2; },
              [&] {
                  secondWhileOpen = BoxUser::BoxIsOpen();
                  BoxUser::Answer(QMessageBox::Ok);
              });
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.port());
    ASSERT_TRUE(server.WaitForClient());
    server.SendMessage("391");
    EXPECT_TRUE(QTest::qWaitFor([&] { return user.done() && !BoxUser::BoxIsOpen(); }, 10000));
    EXPECT_TRUE(secondWhileOpen);
    EXPECT_EQ(replies, QList<bool>({false, true}));
}

}  // namespace
