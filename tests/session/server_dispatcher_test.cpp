/*
 * Feeds raw server messages to a ServerDispatcher whose ports are recording fakes, then compares
 * the calls, boxes and sent messages they kept. A message is a numeric code followed by fields
 * split by #@&#. Work that waits for a timer or a socket shows up in ui.log.calls only later, so
 * those tests run the event loop. Settings, session and files last for the whole test, so the
 * order of the messages within one test matters.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "session/server_dispatcher.h"
#include "session/server_hosts.h"
#include "tests/support/recording_ports.h"

namespace {

using namespace std::string_literals;

class DispatchTest : public ::testing::Test, public SessionFixture {
  protected:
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
                                              .sender = ui,
                                              .logOn = ui,
                                              .names = ui.names}};

    // Clears the call log first, so the result holds the calls of this one message. It is a copy:
    // calls that come later must be read from ui.log.calls. The boxes and ui.sent are not cleared
    // and add up over a test.
    QStringList Dispatch(const std::string& text) {
        ui.log.calls.clear();
        dispatcher.DispatchServerMessage(text);
        return ui.log.calls;
    }

    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

struct DispatchCase {
    std::string message;
    QStringList calls;
};

TEST_F(DispatchTest, EachCodeDrivesItsOperations) {
    // A call is logged as its name and arguments split by spaces, so the missing address of the
    // second 106 case leaves two spaces before eve. In 103 the text after <CF> decides, without
    // regard to case, and junk, which has none, is passed over. 113 uses its first two fields and
    // drops the third.
    const std::vector<DispatchCase> cases = {
        {"001#@&#Lobby#@&#001#@&#Games", {"ReplaceRoomList 001,Lobby,001,Games", "SendBuddyList"}},
        {"100#@&#ann", {"AddWatcher ann"}},
        {"101#@&#ann", {"ShowBuddyOnline ann"}},
        {"102#@&#ann", {"ShowBuddyOffline ann"}},
        {"103#@&#ann<CF>yes#@&#bob<CF>NO#@&#junk", {"ShowBuddyOnline ann", "ShowBuddyOffline bob"}},
        {"106#@&#eve#@&#10.0.0.7", {"AddMember eve", "OpenCamView 10.0.0.7 eve"}},
        {"106#@&#eve", {"AddMember eve", "OpenCamView  eve"}},
        {"107#@&#eve", {"RemoveMember eve", "CloseCamView eve"}},
        {"109#@&#Chess", {"AddRoom Chess"}},
        {"110#@&#Chess", {"RemoveRoom Chess"}},
        {"116#@&#Chess", {"SetMembersCaption Members In Room :", "RemoveRoom Chess"}},
        {"113#@&#bob#@&#hi#@&#there", {"ShowChatWindowWithoutFocus", "AppendRoomLine bob hi"}},
        {"104#@&#x", {}},
        {"", {}},
        {"1", {}},
    };
    for (const auto& [message, calls] : cases) {
        ui.chatShown = false;
        EXPECT_EQ(Dispatch(message), calls) << message;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(ui.sent.isEmpty());
}

TEST_F(DispatchTest, RoomTextLineAppendsWithoutReshowingAnOpenWindow) {
    ui.chatShown = true;
    EXPECT_EQ(Dispatch("113#@&#ann#@&#hello"), QStringList{"AppendRoomLine ann hello"});
}

TEST_F(DispatchTest, ServerBoxesCarryTheirTextsAndCaptions) {
    const std::vector<std::tuple<std::string, QString, QString>> cases = {
        {"114#@&#bob", "buddy BOB is not currently in a room", ""},
        {"115", "the room name you choose already exist, please select another one", ""},
        {"1000#@&#<b>Maintenance</b> at 5", "<b>Maintenance</b> at 5", "User Message"},
        {"1007", "You have been banned!!!!", "Punishment !!!!"},
        {"2000#@&#2", "This is complaint number 2 against u,three strikes and u're out",
         "misconduct"},
    };
    for (const auto& [message, text, caption] : cases) {
        boxes.boxes.clear();
        Dispatch(message);
        ASSERT_EQ(boxes.boxes.size(), 1u) << message;
        EXPECT_EQ(boxes.boxes[0].text, text);
        EXPECT_EQ(boxes.boxes[0].caption, caption);
        EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    }
    EXPECT_TRUE(ui.sent.isEmpty());
}

TEST_F(DispatchTest, RoomListSendsTheWatcherListAfterItsDelay) {
    Dispatch("001");
    EXPECT_EQ(ui.log.calls, (QStringList{"ReplaceRoomList 001", "SendBuddyList"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.log.calls.contains("SendWatcherList"); }, 2000));
}

TEST_F(DispatchTest, JoinRejectedResetsCaptionAndHidesChatAfterTheBox) {
    // Runs while the box is open. This pins down an order that the call list can't show, since
    // boxes are not part of it.
    boxes.whileOpen = [&] { EXPECT_FALSE(ui.log.calls.contains("HideChatWindow")); };
    EXPECT_EQ(Dispatch("112"),
              (QStringList{"SetMembersCaption Members In Room :", "HideChatWindow"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Your request to join room was rejected");
}

TEST_F(DispatchTest, FirstRoomJoinOpensEveryCamLaterJoinsSkipOwnEntry) {
    session.userName = "bob";
    // Each entry is name!(^)!address. The user name bob matches BOB whatever the case, yet the
    // first join opens that cam too; once firstRoomJoin is false, the user's own entry gets none.
    const std::string joined = "105#@&#ann!(^)!10.0.0.5#@&#BOB!(^)!10.0.0.6";
    EXPECT_EQ(
        Dispatch(joined),
        (QStringList{"SetMembersCaption Members In Room :", "ClearMembers", "ShowChatWindow",
                     "AppendHistory Welcome:", "ToggleWebAndCam", "AddMember ann",
                     "OpenCamView 10.0.0.5 ann", "AddMember BOB", "OpenCamView 10.0.0.6 BOB"}));
    EXPECT_FALSE(session.firstRoomJoin);
    const QStringList again = Dispatch(joined);
    EXPECT_TRUE(again.contains("OpenCamView 10.0.0.5 ann"));
    EXPECT_FALSE(again.contains("OpenCamView 10.0.0.6 BOB"));
    EXPECT_FALSE(again.contains("ToggleWebAndCam"));
}

TEST_F(DispatchTest, JoinRequestAnswersWithTheNameItTookDespiteANestedDispatch) {
    boxes.answers = {BoxAnswer::Yes, BoxAnswer::No};
    // The box for BOB is recorded first, then this opens the one for EVE inside it. The inner box
    // takes the first answer, Yes, and the outer one No, so EVE is answered before BOB. A name
    // kept in state shared by both calls would be overwritten by then, and both replies would name
    // EVE.
    boxes.whileOpen = [&] { dispatcher.DispatchServerMessage("111#@&#eve"); };
    Dispatch("111#@&#bob");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "User BOB wants to join this room, allow ?");
    EXPECT_EQ(boxes.boxes[0].caption, "Yarnlet");
    EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(ui.sent, (QStringList{"16#@&#YES#@&#EVE", "16#@&#NO#@&#BOB"}));
}

TEST_F(DispatchTest, WatcherRemovedRewritesTheFileWithoutTheName) {
    session.userName = "me";
    const QString file = paths.watcherFile("me");
    QDir().mkpath(paths.dataFolder());
    // Removing Ann takes out ann and ANN as well as the empty line, and ends each remaining line
    // with \r\n whatever it had before. The long name must survive whole.
    WriteFile(file, "ann\r\nbob\nANN\n\ncarol-with-a-name-longer-than-nineteen\r\n");
    Dispatch("117#@&#Ann");
    EXPECT_EQ(ReadFile(file), "bob\r\ncarol-with-a-name-longer-than-nineteen\r\n");

    Dispatch("117");
    EXPECT_EQ(ReadFile(file), "bob\r\ncarol-with-a-name-longer-than-nineteen\r\n");

    QFile::remove(file);
    // A missing file counts as an empty list and the rewrite creates it, so the result is an empty
    // file and not <missing>.
    Dispatch("117#@&#bob");
    EXPECT_EQ(ReadFile(file), "");
}

TEST_F(DispatchTest, WatcherRemovedLeavesAnUnreadableFileUntouched) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    session.userName = "me";
    const QString file = paths.watcherFile("me");
    QDir().mkpath(paths.dataFolder());
    WriteFile(file, "ann\r\n");
    // Reading now fails while writing would still work, so taking the failed read for an empty
    // list would wipe out ann. Only a missing file may count as empty.
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    Dispatch("117#@&#bob");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadFile(file), "ann\r\n");
}

TEST_F(DispatchTest, ServerHostsAppendsSingleLineFieldsInOrder) {
    WriteFile(path("hosts.txt"), "first.example\r\n");
    // The field with a line break in it is skipped and the list goes on; the empty field ends it,
    // so after-empty is not added.
    Dispatch("119#@&#a.example#@&#evil\r\nline#@&#b.example#@&##@&#after-empty");
    EXPECT_EQ(ReadFile(path("hosts.txt")), "first.example\r\na.example\r\nb.example\r\n");
}

struct HostsCase {
    const char* label;
    QByteArray before;
    std::string message;
    QByteArray after;
};

class ServerHostsTest : public DispatchTest, public ::testing::WithParamInterface<HostsCase> {};

TEST_P(ServerHostsTest, AppendsOnANewLineOnlyHostsNotListedYet) {
    WriteFile(path("hosts.txt"), GetParam().before);
    Dispatch(GetParam().message);
    EXPECT_EQ(ReadFile(path("hosts.txt")), GetParam().after);
}

// Lines already there keep their bytes: H2.Example stays with its bare \n. A last line without a
// line end is given one first, or the new host would run into it. Hosts are compared without
// regard to case, both with the file and within one message.
INSTANTIATE_TEST_SUITE_P(
    Lists, ServerHostsTest,
    ::testing::Values(HostsCase{"LastLineWithoutLineEnd", "127.0.0.1", "119#@&#h2.example",
                                "127.0.0.1\r\nh2.example\r\n"},
                      HostsCase{"AlreadyListedIgnoringCase", "H2.Example\n",
                                "119#@&#h2.example#@&#h3.example", "H2.Example\nh3.example\r\n"},
                      HostsCase{"RepeatedWithinTheMessage", "", "119#@&#a.example#@&#A.EXAMPLE",
                                "a.example\r\n"},
                      HostsCase{"EmptyFile", "", "119#@&#a.example", "a.example\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DispatchTest, ServerHostsStopsAtSixtyFourHosts) {
    WriteFile(path("hosts.txt"), "127.0.0.1\r\n");
    std::string hosts = "119";
    for (int i = 0; i < 100; ++i) {
        hosts += "#@&#h" + std::to_string(i) + ".example";
    }
    Dispatch(hosts);
    Dispatch(hosts);
    Dispatch("119#@&#late.example");
    const auto lines = ReadFile(path("hosts.txt")).split('\n');
    ASSERT_EQ(lines.size(), kMaxServerHosts + 1);
    EXPECT_EQ(lines.at(kMaxServerHosts - 1), "h62.example\r");
}

TEST_F(DispatchTest, LogOnFailedTellsTheUserAndOffersTheDialog) {
    Dispatch("1006");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Log on failed, please check your user name and password");
    EXPECT_TRUE(ui.log.calls.contains("RetryLogOn"));
}

TEST_F(DispatchTest, PeerChatOpenMakesOneWindowPerSucceededConnect) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    settings.setValue(setting_keys::kPeerPort, peer.serverPort());
    Dispatch("118#@&#127.0.0.1#@&#ann");
    // The connects end only in the event loop, after this call has cleared the log, so both
    // windows are in it. The same address and name twice still gives two windows.
    Dispatch("118#@&#127.0.0.1#@&#ann");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.peerSockets.size() == 2; }, 5000));
    EXPECT_EQ(ui.log.calls, QStringList(2, "OpenPeerChat 127.0.0.1 ann"));

    peer.close();
    Dispatch("118#@&#127.0.0.1#@&#bob");
    Dispatch("118#@&##@&#bob");
    // A refused connect and an empty address open no window, and no socket may stay behind as a
    // child of the dispatcher, whether its connect failed or succeeded.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return dispatcher.findChildren<QTcpSocket*>().isEmpty(); }, 5000));
    EXPECT_EQ(ui.peerSockets.size(), 2u);
}

}  // namespace

namespace {

TEST_F(DispatchTest, JoinAndLeaveLinesComeOnlyWithTheirSetting) {
    EXPECT_FALSE(Dispatch("106#@&#eve#@&#10.0.0.7").join('|').contains("AppendMemberLine"));
    settings.setValue(setting_keys::kShowJoinsAndLeaves, true);
    EXPECT_EQ(
        Dispatch("106#@&#eve#@&#10.0.0.7"),
        (QStringList{"AddMember eve", "OpenCamView 10.0.0.7 eve", "AppendMemberLine eve joined"}));
    EXPECT_EQ(Dispatch("107#@&#eve"),
              (QStringList{"RemoveMember eve", "CloseCamView eve", "AppendMemberLine eve left"}));
}

TEST_F(DispatchTest, TheServersVerdictsEndTheTriesToLogOnAgain) {
    for (const std::string message :
         {"1006"s, "1007"s, "1000#@&#You logged on from another place"s}) {
        // The call must come first. value(0) gives an empty string when nothing was logged, so a
        // missing call fails the check instead of reading past the end.
        EXPECT_EQ(Dispatch(message).value(0), "ForgoReconnect") << message;
    }
    // Code 1000 alone is no verdict; its text decides.
    EXPECT_FALSE(Dispatch("1000#@&#You logged on").contains("ForgoReconnect"));
}

// Asking for another room takes the user out of the old one; a refusal leaves it in none.
TEST_F(DispatchTest, WhereaboutsFollowTheRoomTheUserIsIn) {
    QSignalSpy changed(&dispatcher, &ServerDispatcher::whereaboutsChanged);
    session.room.AskedFor("Lounge");
    Dispatch("105#@&#ann!(^)!10.0.0.5");
    EXPECT_EQ(session.room.room(), "Lounge");
    for (const std::string refusal : {"112"s, "114#@&#bob"s, "115"s}) {
        session.room.AskedFor("Den");
        Dispatch("105");
        ASSERT_TRUE(session.room.InRoom());
        session.room.AskedFor("Attic");
        Dispatch(refusal);
        EXPECT_FALSE(session.room.InRoom()) << refusal;
    }
    // A chat line shows that the user is in a room although none was asked for since the last
    // refusal, so the name stays unknown.
    Dispatch("113#@&#ann#@&#hi");
    EXPECT_TRUE(session.room.InRoom());
    EXPECT_EQ(session.room.room(), std::nullopt);
    dispatcher.OnConnectionClosed();
    EXPECT_FALSE(session.room.InRoom());
    // One change for the first join, two in each of the three rounds (the join and the refusal),
    // one for the chat line and one for the close make 9. AskedFor adds none.
    EXPECT_EQ(changed.count(), 1 + 3 * 2 + 1 + 1);
}

}  // namespace
