/*
 * Plays whole sessions between two clients and one server process and checks from both sides what
 * ann and bob see: lists, chat lines and camera cells. The fixture starts a fresh server and both
 * clients for each test; a helper brings them to a common state, and the test goes on from there.
 * Effects travel between processes and sockets, so a change is first waited for with Becomes, and
 * what must hold along with it is then read once. Answers to message boxes are set before the step
 * that opens the box.
 */
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>

#include "tests/end_to_end/ovalo_client.h"
#include "tests/end_to_end/two_clients.h"
#include "tests/server/tovrin_process.h"
#include "tests/support/qt_printers.h"

namespace {

const QString kJoinQuestion = QStringLiteral("User BOB wants to join this room, allow ?");

// The reference server, creating accounts at their first log-on, and two clients: ann and bob.
class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.log().toStdString();
        camPort = FreeCamPort();
        // The clients need the server's port, so they are built after Start. Both can serve on the
        // same camPort because each has an address of its own.
        ann = std::make_unique<OvaloClient>("ann:pw", server.port(), kAnnAddress, camPort,
                                            kAnnPicture);
        bob = std::make_unique<OvaloClient>("bob:pw", server.port(), kBobAddress, camPort,
                                            kBobPicture);
    }

    void TearDown() override {
        // The clients are destroyed while the server still runs, so its exit status is taken after
        // both have gone. When Start failed, the pointers are still empty and reset() does
        // nothing.
        ann.reset();
        bob.reset();
        EXPECT_EQ(server.Stop(), 0);
        if (HasFailure()) {
            std::cerr << server.log().toStdString();
        }
    }

    // ann logs on and creates "Lobby"; bob logs on and finds it in his rooms list.
    void AnnOwnsTheLobbyAndBobSeesIt() {
        ASSERT_TRUE(ann->LogOn());
        ann->CreateRoom(QStringLiteral("Lobby"));
        ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));
        ASSERT_TRUE(bob->LogOn());
        ASSERT_TRUE(Becomes([&] { return bob->rooms(); }, QStringList{"Lobby"}));
    }

    // bob asks to join the Lobby with a double click and ann answers "Yes".
    void BobJoinsTheLobby() {
        AnnOwnsTheLobbyAndBobSeesIt();
        // A failed ASSERT in a called function returns from that function alone, so it has to be
        // looked for here before the next step.
        ASSERT_FALSE(HasFatalFailure());
        ann->boxes.answers = {BoxAnswer::Yes};
        bob->DoubleClickRoom(QStringLiteral("Lobby"));
        ASSERT_TRUE(Becomes([&] { return bob->members(); }, QStringList{"ann", "bob"}));
        ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann", "bob"}));
    }

    // The status line with which ann's broadcast answers a viewer from the given address.
    QByteArray AnnsAnswerTo(const QString& viewerAddress) const {
        QTcpSocket viewer;
        // The bind sets the source address that ann's broadcast sees, so one test process can pose
        // as viewers from different addresses.
        viewer.bind(QHostAddress(viewerAddress));
        viewer.connectToHost(QHostAddress(kAnnAddress), camPort);
        viewer.write("GET / HTTP/1.0\r\n\r\n");
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                // The answer may come in pieces, so they are gathered until the first line is
                // whole; a refused or closed connection ends the wait early.
                answer += viewer.readAll();
                return answer.contains("\r\n") ||
                       viewer.state() == QAbstractSocket::UnconnectedState;
            },
            OvaloClient::kWaitMs);
        // In "HTTP/1.0 200 OK" followed by a line end, the end is at 15 and the 15 characters
        // before it are returned. Without a line end indexOf gives -1 and left(-1) is empty, which
        // matches no expected status.
        return answer.left(answer.indexOf("\r\n"));
    }

    TovrinProcess server{{QStringLiteral("--create-account-at-log-on")}};
    quint16 camPort = 0;
    std::unique_ptr<OvaloClient> ann;
    std::unique_ptr<OvaloClient> bob;
};

TEST_F(EndToEndTest, JoinWithTheOwnersYesTalkInBothHistoriesAndLeave) {
    ASSERT_NO_FATAL_FAILURE(BobJoinsTheLobby());
    // The next line reads box 0, so the test must stop here when ann was shown no box.
    ASSERT_EQ(ann->boxes.texts(), QStringList{kJoinQuestion});
    EXPECT_EQ(ann->boxes.boxes[0].buttons, BoxButtons::YesNo);
    EXPECT_TRUE(bob->chatShown());

    ASSERT_NO_FATAL_FAILURE(ExpectBothHistoriesShowTheirTalk(*ann, *bob));

    // No leave command is given: creating a room also takes bob out of the Lobby.
    bob->CreateRoom(QStringLiteral("Den"));
    EXPECT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));
    EXPECT_TRUE(Becomes([&] { return ann->rooms(); }, QStringList{"Lobby", "Den"}));
    EXPECT_EQ(bob->members(), QStringList{"bob"});
    EXPECT_TRUE(bob->boxes.boxes.empty());
}

TEST_F(EndToEndTest, BuddyAddedFromTheMembersListFollowsTheBuddysLogOffAndLogOn) {
    ASSERT_NO_FATAL_FAILURE(BobJoinsTheLobby());
    ann->AddMemberAsBuddy(QStringLiteral("bob"));
    ASSERT_TRUE(Becomes([&] { return bob->watchers(); }, QStringList{"ann"}));
    EXPECT_EQ(ann->onlinePals(), QStringList{"bob"});
    EXPECT_TRUE(ann->offlinePals().isEmpty());

    bob->LogOffFromTheMenu();
    // Only bob's arrival in the offline list is waited for; the online list is read once right
    // after, so he must not stand in both.
    EXPECT_TRUE(Becomes([&] { return ann->offlinePals(); }, QStringList{"bob"}));
    EXPECT_TRUE(ann->onlinePals().isEmpty());
    EXPECT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));

    ASSERT_TRUE(bob->LogOn());
    EXPECT_TRUE(Becomes([&] { return ann->onlinePals(); }, QStringList{"bob"}));
    EXPECT_TRUE(ann->offlinePals().isEmpty());
}

TEST_F(EndToEndTest, JoinRefusedByTheOwnerKeepsTheJoinerOut) {
    ASSERT_NO_FATAL_FAILURE(AnnOwnsTheLobbyAndBobSeesIt());
    ann->boxes.answers = {BoxAnswer::No};
    bob->DoubleClickRoom(QStringLiteral("Lobby"));
    // The rejection box shows that the refusal has reached bob. Before it, an empty members list
    // could just mean that ann's answer was still on its way.
    ASSERT_TRUE(Becomes([&] { return bob->boxes.texts(); },
                        QStringList{"Your request to join room was rejected"}));
    EXPECT_EQ(ann->boxes.texts(), QStringList{kJoinQuestion});
    EXPECT_TRUE(bob->members().isEmpty());
    EXPECT_EQ(bob->membersCaption(), "Members In Room :");
    EXPECT_FALSE(bob->chatShown());
    EXPECT_EQ(ann->members(), QStringList{"ann"});
}

TEST_F(EndToEndTest, EachGridShowsTheOtherMembersCameraInCellOneAndItsOwnInCellZero) {
    ASSERT_NO_FATAL_FAILURE(BobJoinsTheLobby());
    ASSERT_NO_FATAL_FAILURE(ExpectEachSeesItsOwnAndTheOthersCamera(*ann, *bob));
    for (const OvaloClient* client : {ann.get(), bob.get()}) {
        EXPECT_EQ(client->encoderStatus(), "Encoding Status : Running");
    }
    EXPECT_EQ(ann->boxes.texts(), QStringList{kJoinQuestion});
    EXPECT_TRUE(bob->boxes.boxes.empty());
}

// Both conditions must hold in the same poll. The window must not be null, as isLive() is called
// on it before TintOf could check.
bool IsLiveIn(const CCamWnd* window, Tint tint) {
    return window->isLive() && TintOf(window) == tint;
}

// ann's broadcast stops and starts again, by the encoder commands and by a log-off and
// log-on: her own cell and bob's cell of her camera show that it stopped, and follow it
// when it is back.
TEST_F(EndToEndTest, CellsFollowTheirBroadcastThroughItsRestarts) {
    ASSERT_NO_FATAL_FAILURE(BobJoinsTheLobby());
    const CCamWnd* annsOwn = ann->cams().ownCamWindow();
    ASSERT_TRUE(Becomes([&] { return bob->cams().camCount(); }, 1));
    // The pointers to both windows are kept through the restarts, so the cells have to carry on in
    // the same window objects.
    const CCamWnd* annsAtBob = bob->cams().camWindows().at(0);
    ASSERT_TRUE(Becomes([&] { return IsLiveIn(annsOwn, Tint::Red); }, true));
    ASSERT_TRUE(Becomes([&] { return IsLiveIn(annsAtBob, Tint::Red); }, true));

    ann->ChooseFromTheMenu(QStringLiteral("&Options"), QStringLiteral("S&top Encoder"));
    // The expression turns false only when neither window is live in the same poll; while just one
    // has stopped it is still true and the wait goes on.
    EXPECT_TRUE(Becomes([&] { return annsOwn->isLive() || annsAtBob->isLive(); }, false));
    ann->ChooseFromTheMenu(QStringLiteral("&Options"), QStringLiteral("&Start Encoder"));
    EXPECT_TRUE(Becomes([&] { return IsLiveIn(annsOwn, Tint::Red); }, true));
    EXPECT_TRUE(Becomes([&] { return IsLiveIn(annsAtBob, Tint::Red); }, true));

    ann->LogOffFromTheMenu();
    // Logging off takes ann out of the room and she does not join again, so from here on only her
    // own cell is followed.
    EXPECT_TRUE(Becomes([&] { return annsOwn->isLive(); }, false));
    ASSERT_TRUE(ann->LogOn());
    EXPECT_TRUE(Becomes([&] { return IsLiveIn(annsOwn, Tint::Red); }, true));
    EXPECT_EQ(ann->boxes.texts(), QStringList{kJoinQuestion});
}

// After a room change only the new room's members may watch bob's broadcast; his own cell
// still follows it when it restarts.
TEST_F(EndToEndTest, TheOwnCellFollowsItsBroadcastAfterARoomChange) {
    ASSERT_NO_FATAL_FAILURE(BobJoinsTheLobby());
    bob->CreateRoom(QStringLiteral("Den"));
    ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));
    const CCamWnd* bobsOwn = bob->cams().ownCamWindow();
    ASSERT_TRUE(Becomes([&] { return IsLiveIn(bobsOwn, Tint::Blue); }, true));

    bob->ChooseFromTheMenu(QStringLiteral("&Options"), QStringLiteral("S&top Encoder"));
    EXPECT_TRUE(Becomes([&] { return bobsOwn->isLive(); }, false));
    bob->ChooseFromTheMenu(QStringLiteral("&Options"), QStringLiteral("&Start Encoder"));
    EXPECT_TRUE(Becomes([&] { return IsLiveIn(bobsOwn, Tint::Blue); }, true));
}

TEST_F(EndToEndTest, LogOffStopsTheBroadcastAndTheNextLogOnStartsIt) {
    ASSERT_TRUE(ann->LogOn());
    ASSERT_TRUE(Becomes([&] { return ann->encoderStatus(); }, "Encoding Status : Running"));
    ann->LogOffFromTheMenu();
    EXPECT_TRUE(Becomes([&] { return ann->encoderStatus(); }, "Encoding Status : NotRunning"));
    ASSERT_TRUE(ann->LogOn());
    EXPECT_TRUE(Becomes([&] { return ann->encoderStatus(); }, "Encoding Status : Running"));
    EXPECT_TRUE(ann->boxes.boxes.empty());
}

TEST_F(EndToEndTest, ABroadcastServesTheMembersOfItsRoomAndRefusesOthers) {
    ASSERT_NO_FATAL_FAILURE(AnnOwnsTheLobbyAndBobSeesIt());
    // Without a running broadcast there would be no status line to compare, so this comes before
    // the first request.
    ASSERT_TRUE(Becomes([&] { return ann->encoderStatus(); }, "Encoding Status : Running"));
    EXPECT_EQ(AnnsAnswerTo(kBobAddress), "HTTP/1.0 403 Forbidden");

    ann->boxes.answers = {BoxAnswer::Yes};
    bob->DoubleClickRoom(QStringLiteral("Lobby"));
    // ann's list is the one waited for, because it is her broadcast that has to know bob as a
    // member.
    ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann", "bob"}));
    EXPECT_EQ(AnnsAnswerTo(kBobAddress), "HTTP/1.0 200 OK");
    EXPECT_EQ(AnnsAnswerTo(QStringLiteral("127.0.0.3")), "HTTP/1.0 403 Forbidden");

    bob->CreateRoom(QStringLiteral("Den"));
    ASSERT_TRUE(Becomes([&] { return ann->members(); }, QStringList{"ann"}));
    EXPECT_EQ(AnnsAnswerTo(kBobAddress), "HTTP/1.0 403 Forbidden");
}

}  // namespace
