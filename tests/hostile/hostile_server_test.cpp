#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "tests/hostile/box_answerer.h"
#include "tests/hostile/hostile_client.h"
#include "tests/hostile/process_probes.h"
#include "tests/support/fake_chat_server.h"
#include "tests/support/qt_printers.h"

namespace {

using ::testing::IsEmpty;

// How much the client's resident memory may grow over one case, and the liveness bound: a
// room line sent right after the case shows within it. Under AddressSanitizer the freed
// memory it holds back (its quarantine, 256 MiB by default) counts as well, and the client
// runs about three times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kResidentGrowthBound = 512L << 20;
constexpr int kAnswerWithinMs = 3000;
#else
constexpr long kResidentGrowthBound = 256L << 20;
constexpr int kAnswerWithinMs = 1000;
#endif
// How large any file the client writes may grow.
constexpr qint64 kFileSizeBound = 64 << 10;

const QByteArray kSeparator = "#@&#";

QByteArray Message(const QByteArray& code, const QList<QByteArray>& fields) {
    QByteArray text = code;
    for (const auto& field : fields) {
        text += kSeparator + field;
    }
    return text + '\0';
}

QByteArray Repeated(int count, const std::function<QByteArray(int)>& each) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += each(i);
    }
    return bytes;
}

QByteArray Number(int i) {
    return QByteArray::number(i);
}

// History lines whose sender leaves an explicit direction control open, so that it can
// reorder the "==>" and the text after it.
QStringList LinesWithOpenDirectionControl(const QString& history) {
    QStringList open;
    for (const QString& line : history.split(QLatin1Char('\n'))) {
        const qsizetype arrow = line.indexOf(QStringLiteral("==>"));
        int embeddings = 0;
        int isolates = 0;
        for (const QChar c : line.left(arrow < 0 ? 0 : arrow)) {
            const char16_t u = c.unicode();
            if (u >= 0x202A && u <= 0x202E && u != 0x202C) {
                ++embeddings;
            } else if (u == 0x202C && embeddings > 0) {
                --embeddings;
            } else if (u >= 0x2066 && u <= 0x2068) {
                ++isolates;
            } else if (u == 0x2069 && isolates > 0) {
                --isolates;
                embeddings = 0;
            }
        }
        if (embeddings > 0 || isolates > 0) {
            open << line;
        }
    }
    return open;
}

struct HostileCase {
    const char* name;
    std::function<QByteArray()> bytes;
    // Text the history must show as it stands, when the case names one.
    QString shownInHistory;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

const QByteArray kMarkup = "<b>bold</b><img src=x><a href=\"file:///\">link</a>\x01\x07\x1b\x7f";

const HostileCase kCases[] = {
    {"TenMegabytesWithoutZeroByte", [] { return QByteArray(10 << 20, 'x'); }},
    {"TwoMegabyteRoomLine",
     [] {
         return Message("113", {"bob", QByteArray(2 << 20, 'y')});
     }},
    {"TwoHundredThousandFields",
     [] {
         return Message("113", {"bob", "hi"}).chopped(1) + kSeparator.repeated(200000) + '\0';
     }},
    {"HundredThousandRoomList",
     [] {
         return "001" + Repeated(100000, [](int i) { return kSeparator + "room" + Number(i); }) +
                '\0';
     }},
    {"TwoHundredThousandRoomAdded",
     [] { return Repeated(200000, [](int i) { return Message("109", {"room" + Number(i)}); }); }},
    {"NinetyThousandMembersInRoomJoined",
     [] {
         return "105" +
                Repeated(90000,
                         [](int i) {
                             return kSeparator + "member" + Number(i) + "!(^)!10.0." +
                                    Number(i / 256) + "." + Number(i % 256);
                         }) +
                '\0';
     }},
    {"SixtyThousandBuddyStates",
     [] {
         return "103" +
                Repeated(60000, [](int i) { return kSeparator + "pal" + Number(i) + "<CF>YES"; }) +
                '\0';
     }},
    {"MarkupAndControlsInListsAndLines",
     [] {
         return Message("001", {"room" + kMarkup}) + Message("109", {"added" + kMarkup}) +
                Message("105", {"member" + kMarkup + "!(^)!10.0.0.1"}) +
                Message("106", {"joiner" + kMarkup, "10.0.0.2"}) +
                Message("101", {"pal" + kMarkup}) + Message("100", {"watcher" + kMarkup}) +
                Message("113", {"sender" + kMarkup, "<script>alert(1)</script>"});
     },
     QStringLiteral("<script>alert(1)</script>")},
    {"MarkupAndControlsInBoxes",
     [] {
         return Message("1000", {"notice" + kMarkup}) + Message("2000", {"<i>3</i>"}) +
                Message("114", {"pal" + kMarkup}) + Message("111", {"joiner" + kMarkup});
     }},
    {"InvalidUtf8",
     [] {
         return Message("001", {"\xff\xfe", "\xc3\x28"}) + Message("106", {"\xed\xa0\x80", "x"}) +
                Message("113", {"bob", "\xe4\xf6\xfc"});
     },
     QStringLiteral("bob==>\u00e4\u00f6\u00fc")},
    {"RightToLeftOverrideInSender",
     [] {
         return Message("113", {"\xe2\x80\xae"
                                "evil",
                                "hello"});
     }},
    {"PathsAndNulInNames",
     [] {
         QByteArray bytes;
         // The zero byte in a name ends its message there: the rest arrives as another one.
         const QByteArray withZeroByte("../a\0/b", 7);
         for (const QByteArray& name : {QByteArray("../../escaped"), QByteArray("/tmp/escaped"),
                                        withZeroByte, QByteArray(".."), QByteArray("/")}) {
             bytes += Message("100", {name}) + Message("101", {name}) + Message("109", {name}) +
                      Message("106", {name, "10.0.0.3"});
         }
         return bytes;
     }},
    {"TenThousandJoinRequests",
     [] { return Repeated(10000, [](int i) { return Message("111", {"user" + Number(i)}); }); }},
    {"TwentyRoomLinesOf60Kilobytes",
     [] {
         return Repeated(20, [](int) { return Message("113", {"bob", QByteArray(60000, 'z')}); });
     }},
    {"PeerChatOpenToClosedPort",
     [] {
         return Message("118", {"127.0.0.1", "bob"});
     }},
    {"MemberAddressesThatAreNoHostNames",
     [] {
         return Message("106", {"m1", "x;rm -rf /"}) + Message("106", {"m2", "a b"}) +
                Message("106", {"m3", "evil.example:99/x"});
     }},
    {"FiftyThousandServerHosts",
     [] {
         return "119" +
                Repeated(50000, [](int i) { return kSeparator + "h" + Number(i) + ".example"; }) +
                '\0';
     }},
};

// A whole client, logged on as ann to the fake server, whose boxes are answered at once.
class HostileServerTest : public ::testing::TestWithParam<HostileCase> {
  protected:
    void SetUp() override {
        client = std::make_unique<HostileClient>(server.port(), ClosedPort());
        ASSERT_TRUE(client->ShowAndLogOn());
        ASSERT_TRUE(server.WaitForMessages(1));
    }

    // A room line right behind the case, shown (laid out and drawn) within the bound; a
    // zero byte first ends any message the case left open. Client and server share this
    // thread, so the bound also covers the delivery. A timer looks for the line, so that it
    // is seen also while open boxes run event loops of their own.
    bool ShowsProbeLineAfter(const QByteArray& bytes) {
        QElapsedTimer sinceSent;
        qint64 shownAfterMs = -1;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (client->history().contains(QStringLiteral("probe==>still answering"))) {
                client->DrawHistory();
                shownAfterMs = sinceSent.elapsed();
                look.stop();
            }
        });
        sinceSent.start();
        look.start();
        boxes.BePatientFor(kAnswerWithinMs);
        server.SendRaw(bytes + '\0');
        server.SendMessage("113#@&#probe#@&#still answering");
        QTest::qWaitFor([&] { return shownAfterMs >= 0; }, kAnswerWithinMs);
        return shownAfterMs >= 0 && shownAfterMs <= kAnswerWithinMs;
    }

    QStringList OversizedFiles() const {
        QStringList oversized;
        for (const QString& path : client->WrittenFiles()) {
            if (QFileInfo(path).size() > kFileSizeBound) {
                oversized << path;
            }
        }
        return oversized;
    }

    FakeChatServer server;
    BoxAnswerer boxes;
    std::unique_ptr<HostileClient> client;
};

TEST_P(HostileServerTest, ClientStaysWhole) {
    const long residentBefore = ResidentBytes();
    const QByteArray bytes = GetParam().bytes();
    EXPECT_TRUE(ShowsProbeLineAfter(bytes)) << "no room line within " << kAnswerWithinMs << " ms";
    EXPECT_LE(ResidentBytes() - residentBefore, kResidentGrowthBound);
    EXPECT_THAT(client->FilesOutsideDataFolder(), IsEmpty());
    EXPECT_THAT(OversizedFiles(), IsEmpty());
    EXPECT_THAT(HostileClient::LabelsShowingRichText(), IsEmpty());
    EXPECT_THAT(boxes.richTexts(), IsEmpty());
    EXPECT_THAT(LinesWithOpenDirectionControl(client->history()), IsEmpty());
    EXPECT_FALSE(client->history().contains(QChar::ReplacementCharacter));
    if (!GetParam().shownInHistory.isEmpty()) {
        EXPECT_TRUE(client->history().contains(GetParam().shownInHistory))
            << client->history().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
