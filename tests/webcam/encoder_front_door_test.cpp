#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "encoder_fixture.h"
#include "tests/support/qt_printers.h"
#include "webcam/encoder_front_door.h"
#include "webcam/request_head.h"

namespace {

// The first bytes of every WebM stream (the EBML header's identifier).
const QByteArray kWebmMagic = QByteArray::fromHex("1a45dfa3");

// An answer without a line end gives an empty result, because the search returns -1, so a
// half-received status line cannot pass for a whole one.
QByteArray StatusLine(const QByteArray& answer) {
    return answer.left(answer.indexOf("\r\n"));
}

// Meaningful only once the blank line after the head has arrived: without it the search gives -1
// and the result starts at byte 3 of the answer.
QByteArray Body(const QByteArray& answer) {
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

class EncoderFrontDoorTest : public ::testing::Test, public EncoderFixture {
  protected:
    EncoderFrontDoorTest() {
        members.OpenCamView(QStringLiteral("127.0.0.3"), QStringLiteral("bob"));
        encoder.SetUp();
    }
};

struct Visit {
    const char* name;
    QString from;
    QByteArray request;
    QByteArray statusLine;
    // Whether WebM data must follow the head. It is not the same as a 200 status: a HEAD request
    // gets 200 and no body.
    bool streams;
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in its
// output.
void PrintTo(const Visit& visit, std::ostream* out) {
    *out << visit.name;
}

class FrontDoorAnswerTest : public ::testing::TestWithParam<Visit>, public EncoderFixture {};

TEST_P(FrontDoorAnswerTest, AnswersEachVisitorAsItsAddressAndRequestDeserve) {
    const Visit& visit = GetParam();
    members.OpenCamView(QStringLiteral("127.0.0.3"), QStringLiteral("bob"));
    encoder.SetUp();
    ASSERT_TRUE(StartAndWaitUntilRunning());

    auto viewer = Request(visit.request, visit.from);
    const QByteArray answer = ReadAtLeast(*viewer, 2048);
    EXPECT_EQ(StatusLine(answer), visit.statusLine);
    if (visit.streams) {
        EXPECT_TRUE(answer.contains("\r\nContent-Type: video/webm\r\n"));
        EXPECT_TRUE(Body(answer).startsWith(kWebmMagic));
    } else {
        // Without a stream the answer is the head alone, and the front door ends the connection
        // after it.
        EXPECT_TRUE(Body(answer).isEmpty());
        EXPECT_EQ(viewer->state(), QAbstractSocket::UnconnectedState);
    }
}

const QByteArray kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";

// Stranger sends the same request as OwnMachine, so only its address can cause the 403. RoomMember
// ends its lines with a bare line feed, which must be accepted too. OverlongHead never sends a
// blank line: the filler alone reaches the limit, so the refusal has to come from the length and
// not from the end of the head.
INSTANTIATE_TEST_SUITE_P(
    Visitors, FrontDoorAnswerTest,
    ::testing::Values(
        Visit{"OwnMachine", "127.0.0.1", kGet, "HTTP/1.0 200 OK", true},
        Visit{"RoomMember", "127.0.0.3", "GET / HTTP/1.0\n\n", "HTTP/1.0 200 OK", true},
        Visit{"Stranger", "127.0.0.2", kGet, "HTTP/1.0 403 Forbidden", false},
        Visit{"HeadersOnly", "127.0.0.3", "HEAD / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", false},
        Visit{"OtherMethod", "127.0.0.1", "POST / HTTP/1.0\r\n\r\n",
              "HTTP/1.0 405 Method Not Allowed", false},
        Visit{"NoTarget", "127.0.0.1", "GET\r\n\r\n", "HTTP/1.0 400 Bad Request", false},
        Visit{"OverlongHead", "127.0.0.1",
              "GET / HTTP/1.0\r\nX-Filler: " + QByteArray(kMaxRequestHeadBytes, 'x'),
              "HTTP/1.0 400 Bad Request", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncoderFrontDoorTest, HeadersOnlyAnswerCarriesTheStreamHeaders) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    auto viewer = Request("HEAD / HTTP/1.0\r\n\r\n", QStringLiteral("127.0.0.3"));
    const QByteArray answer = ReadAtLeast(*viewer, 4096);
    EXPECT_TRUE(answer.endsWith("\r\n\r\n"));
    EXPECT_TRUE(answer.contains("\r\nContent-Type: video/webm\r\n"));
    // The match leaves out the line end, so further directives may follow no-cache.
    EXPECT_TRUE(answer.contains("\r\nCache-Control: no-cache"));
}

// The view was opened for "bob" and is closed as "BOB", so names must match whatever their case.
// The member leaves while the broadcast runs, which shows that the address is checked when the
// request comes and not just at the start.
TEST_F(EncoderFrontDoorTest, ARoomMemberWhoLeftIsRefused) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    members.CloseCamView(QStringLiteral("BOB"));
    auto viewer = Request(kGet, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(StatusLine(ReadAtLeast(*viewer, 64)), "HTTP/1.0 403 Forbidden");
}

// What a viewer on a plain socket reads when it sends its whole request first and reads
// afterwards, as HTTP clients do, and whether the connection ended in an orderly close.
struct PlainAnswer {
    QByteArray bytes;
    // Stays false when the connection is reset, when the wait runs out, and when the request could
    // not be sent at all.
    bool endedCleanly = false;
};

// The socket blocks and no events are served during the send, so the request must fit into the
// kernel's socket buffers; a larger one would wait for a reader on this same thread.
PlainAnswer AskOnPlainSocket(quint16 port, const QByteArray& request, const char* from) {
    PlainAnswer answer;
    const int viewer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{.sin_family = AF_INET};
    // `toIPv4Address` gives the number in host order, hence the conversion. The port stays 0,
    // which lets the system choose one.
    own.sin_addr.s_addr = htonl(QHostAddress(QString::fromLatin1(from)).toIPv4Address());
    sockaddr_in door{.sin_family = AF_INET, .sin_port = htons(port)};
    door.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(viewer, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        ::connect(viewer, reinterpret_cast<sockaddr*>(&door), sizeof door) != 0 ||
        ::send(viewer, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) !=
            request.size()) {
        ::close(viewer);
        return answer;
    }
    // The front door answers from this thread: serve its events while the answer comes.
    QTest::qWait(200);
    (void)QTest::qWaitFor(
        [&] {
            char buffer[4096];
            const ssize_t count = ::recv(viewer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0) {
                answer.bytes.append(buffer, count);
                return false;
            }
            // A count of 0 is the orderly end. On -1, EAGAIN and EINTR mean try again after more
            // events have been served; another error, such as a reset, ends the wait with the flag
            // false.
            answer.endedCleanly = count == 0;
            return count == 0 || (errno != EAGAIN && errno != EINTR);
        },
        5000);
    ::close(viewer);
    return answer;
}

// A refusal read before the rest of the request reaches the viewer, and the connection ends
// without a reset, which would make the viewer drop what it has not read yet.
TEST_F(EncoderFrontDoorTest, ARefusedViewerWithUnreadBytesReadsTheAnswerAndAnOrderlyEnd) {
    const QByteArray nineKiBHead =
        "GET / HTTP/1.0\r\nX-Filler: " + QByteArray(9 * 1024, 'x') + "\r\n\r\n";
    // The second request is 6000 bytes of empty lines: its first four already form an ended,
    // malformed head, so the rest can still be unread when the refusal is sent. The third sends
    // the same long head as the first but gets 403, because the address is judged before the head.
    const struct {
        const char* from;
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"127.0.0.1", nineKiBHead, "HTTP/1.0 400 Bad Request"},
        {"127.0.0.1", QByteArray("\r\n").repeated(3000), "HTTP/1.0 400 Bad Request"},
        {"127.0.0.2", nineKiBHead, "HTTP/1.0 403 Forbidden"},
    };
    for (const auto& visit : cases) {
        const PlainAnswer answer = AskOnPlainSocket(port, visit.request, visit.from);
        EXPECT_EQ(StatusLine(answer.bytes), visit.statusLine)
            << visit.request.left(20).toStdString();
        EXPECT_TRUE(answer.endedCleanly) << visit.request.left(20).toStdString();
    }
}

// A change to the room's members, and the viewers it cuts from the stream; the own machine's
// viewer always keeps it.
struct MemberChange {
    const char* name;
    std::function<void(RoomMemberAddresses&)> change;
    bool cutsBob;
    bool cutsCarol;
};

void PrintTo(const MemberChange& change, std::ostream* out) {
    *out << change.name;
}

class MemberChangeTest : public ::testing::TestWithParam<MemberChange>, public EncoderFixture {};

TEST_P(MemberChangeTest, CutsTheViewersOfMembersWhoLeftWithinASecond) {
    const MemberChange& change = GetParam();
    members.OpenCamView(QStringLiteral("127.0.0.3"), QStringLiteral("bob"));
    members.OpenCamView(QStringLiteral("127.0.0.4"), QStringLiteral("carol"));
    encoder.SetUp();
    ASSERT_TRUE(StartAndWaitUntilRunning());
    auto own = Request(kGet);
    auto bob = Request(kGet, QStringLiteral("127.0.0.3"));
    auto carol = Request(kGet, QStringLiteral("127.0.0.4"));
    for (QTcpSocket* viewer : {own.get(), bob.get(), carol.get()}) {
        ASSERT_EQ(StatusLine(ReadAtLeast(*viewer, 1024)), "HTTP/1.0 200 OK");
    }

    change.change(members);
    // Gives true as soon as the viewer is disconnected, and false if it is still connected after a
    // second. The stream data that arrives meanwhile is thrown away.
    const auto cut = [](QTcpSocket& viewer) {
        return QTest::qWaitFor(
            [&] {
                viewer.readAll();
                return viewer.state() == QAbstractSocket::UnconnectedState;
            },
            1000);
    };
    EXPECT_EQ(cut(*bob), change.cutsBob);
    EXPECT_EQ(cut(*carol), change.cutsCarol);
    EXPECT_FALSE(cut(*own));
    // The wait above discarded what had arrived, so these bytes show that the stream is still
    // flowing and not merely that the socket is open.
    EXPECT_GE(ReadAtLeast(*own, 1024).size(), 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MemberChangeTest,
    ::testing::Values(
        MemberChange{
            "OneLeaves",
            [](RoomMemberAddresses& members) { members.CloseCamView(QStringLiteral("BOB")); }, true,
            false},
        MemberChange{"RoomChange", [](RoomMemberAddresses& members) { members.CloseAllCamViews(); },
                     true, true},
        MemberChange{"OneComesBackFromElsewhere",
                     [](RoomMemberAddresses& members) {
                         members.OpenCamView(QStringLiteral("127.0.0.5"), QStringLiteral("bob"));
                     },
                     true, false},
        MemberChange{"OneJoins",
                     [](RoomMemberAddresses& members) {
                         members.OpenCamView(QStringLiteral("127.0.0.6"), QStringLiteral("dave"));
                     },
                     false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncoderFrontDoorTest, WhileNotBroadcastingViewersAreToldToComeBackLater) {
    auto viewer = Request(kGet);
    EXPECT_EQ(StatusLine(ReadAtLeast(*viewer, 64)), "HTTP/1.0 503 Service Unavailable");
}

TEST_F(EncoderFrontDoorTest, SilentAndStalledViewersDoNotHoldUpTheOthers) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    auto silent = Request({});
    auto halfRequest = Request("GET / HTTP/1.0\r\n");
    auto neverReads = Request(kGet);
    // With room for one byte, Qt stops taking data from the kernel, so what the front door sends
    // to this viewer piles up.
    neverReads->setReadBufferSize(1);

    auto viewer = Request(kGet);
    const QByteArray answer = ReadAtLeast(*viewer, 16 * 1024);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.0 200 OK");
    EXPECT_GE(Body(answer).size(), 8 * 1024);
    // The silent viewer must still be waiting here; had it been dropped already, the test would
    // not show that it holds nobody up.
    EXPECT_EQ(silent->state(), QAbstractSocket::ConnectedState);
}

// The time limit also runs while nothing is broadcast. The viewer is dropped without a single byte
// of answer, and the extra 3000 ms allow for a late timer.
TEST_F(EncoderFrontDoorTest, ASilentViewerIsDroppedAfterTheTimeOut) {
    auto silent = Request({});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return silent->state() == QAbstractSocket::UnconnectedState; },
                        EncoderFrontDoor::kRequestTimeoutMs + 3000));
    EXPECT_TRUE(silent->readAll().isEmpty());
}

TEST_F(EncoderFrontDoorTest, TheViewerAfterTheLastPlaceIsTurnedAway) {
    ASSERT_TRUE(StartAndWaitUntilRunning());
    // Keeps the connections open; a viewer destroyed inside the loop would give its place back.
    std::vector<std::unique_ptr<QTcpSocket>> viewers;
    for (int i = 0; i < EncoderFrontDoor::kMaxViewers; ++i) {
        viewers.push_back(Request(kGet));
        ASSERT_EQ(StatusLine(ReadAtLeast(*viewers.back(), 64)), "HTTP/1.0 200 OK") << i;
    }
    auto oneTooMany = Request(kGet);
    EXPECT_EQ(StatusLine(ReadAtLeast(*oneTooMany, 64)), "HTTP/1.0 503 Service Unavailable");

    viewers.front()->abort();
    QByteArray answer;
    // The place becomes free only when the front door notices the broken connection, so a first
    // retry may still get 503. Each failed retry closes its own socket before the next.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto retry = Request(kGet);
            answer = StatusLine(ReadAtLeast(*retry, 64));
            return answer == "HTTP/1.0 200 OK";
        },
        10000));
}

struct HeadCase {
    QByteArray received;
    RequestHead head;
};

// A GET head of that many bytes, its blank line included.
QByteArray HeadOfLength(qsizetype length, const QByteArray& end = "\r\n\r\n") {
    const QByteArray start = "GET / HTTP/1.0\r\nX-Filler: ";
    return start + QByteArray(length - start.size() - end.size(), 'x') + end;
}

// The method is case-sensitive and the version may be absent, but an empty target is malformed. A
// head of exactly the limit is accepted if it has ended, while as many bytes without an end are
// already too long. One byte over is too long with either kind of line end.
TEST(RequestHeadTest, ReadsTheMethodOnceTheHeadHasEnded) {
    const std::vector<HeadCase> cases{
        {"GET / HTTP/1.0\r\n", RequestHead::Incomplete},
        {"GET / HTTP/1.0\r\nHost: x\r\n\r\n", RequestHead::Get},
        {"HEAD /cam HTTP/1.1\n\n", RequestHead::Head},
        {"GET /\r\n\r\n", RequestHead::Get},
        {"get / HTTP/1.0\r\n\r\n", RequestHead::OtherMethod},
        {"DELETE / HTTP/1.0\r\n\r\n", RequestHead::OtherMethod},
        {"GET  HTTP/1.0\r\n\r\n", RequestHead::Malformed},
        {"\r\n\r\n", RequestHead::Malformed},
        {QByteArray(kMaxRequestHeadBytes, 'a'), RequestHead::TooLong},
        {HeadOfLength(kMaxRequestHeadBytes), RequestHead::Get},
        {HeadOfLength(kMaxRequestHeadBytes + 1), RequestHead::TooLong},
        {HeadOfLength(kMaxRequestHeadBytes + 1, "\n\n"), RequestHead::TooLong},
    };
    for (const HeadCase& c : cases) {
        EXPECT_EQ(ReadRequestHead(c.received), c.head) << c.received.left(40).toStdString();
    }
}

}  // namespace
