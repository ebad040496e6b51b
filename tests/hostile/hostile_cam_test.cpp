#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "session/settings.h"
#include "tests/hostile/box_answerer.h"
#include "tests/hostile/hostile_cam_server.h"
#include "tests/hostile/hostile_client.h"
#include "tests/hostile/process_probes.h"
#include "tests/support/fake_chat_server.h"

namespace {

// How much the client's resident memory may grow while a hostile member's camera plays and
// after it closes, and the liveness bound: a room line sent meanwhile shows within it.
// Under AddressSanitizer the freed memory it holds back counts as well, and the client runs
// about three times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kResidentGrowthBound = 384L << 20;
constexpr int kAnswerWithinMs = 3000;
#else
constexpr long kResidentGrowthBound = 128L << 20;
constexpr int kAnswerWithinMs = 1000;
#endif
// How long the hostile camera plays; a room line is sent every kProbeEveryMs meanwhile.
constexpr int kPlayMs = 4000;
constexpr int kProbeEveryMs = 500;
// How often resident memory is looked at while the camera plays.
constexpr int kResidentLookEveryMs = 10;
// How long a closed camera has to let its memory go.
constexpr int kCloseSettleMs = 500;

struct HostileCamCase {
    const char* name;
    HostileCam kind;
};

const HostileCamCase kCases[] = {
    {"RandomBytesAfterAValidHeader", HostileCam::RandomBytesAfterHeader},
    {"FramesOf16383By16383", HostileCam::HugeFrames},
    {"RedirectToElsewhere", HostileCam::RedirectElsewhere},
    {"StallAfterTheHeader", HostileCam::StallAfterHeader},
};

// A whole client, logged on as ann to the fake server, whose boxes are answered at once;
// the server then says that mallory, whose
// camera is the hostile one, joined the room.
class HostileCamTest : public ::testing::TestWithParam<HostileCamCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cam.isReady());
        client = std::make_unique<HostileClient>(server.port(), ClosedPort());
        client->settings().setValue(setting_keys::kCamStreamPort, cam.port());
        ASSERT_TRUE(client->ShowAndLogOn());
        ASSERT_TRUE(server.WaitForMessages(1));
    }

    // Sends a room line; how long it took to show, or -1 when it did not within the bound.
    qint64 RoomLineDelay(int number) {
        const QByteArray text = "still answering " + QByteArray::number(number);
        QElapsedTimer sinceSent;
        sinceSent.start();
        server.SendMessage("113#@&#probe#@&#" + text);
        const bool shown = QTest::qWaitFor(
            [&] { return client->history().contains(QString::fromLatin1(text)); }, kAnswerWithinMs);
        if (!shown) {
            return -1;
        }
        client->DrawHistory();
        return sinceSent.elapsed();
    }

    // Runs the event loop, as the program does, for the given time or until the memory
    // grows past its bound; the largest growth seen.
    long WatchResidentGrowth(long before, int ms) {
        long largest = 0;
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            largest = std::max(largest, ResidentBytes() - before);
            if (largest > kResidentGrowthBound) {
                loop.quit();
            }
        });
        look.start(kResidentLookEveryMs);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return largest;
    }

    HostileCamServer cam{GetParam().kind};
    FakeChatServer server;
    BoxAnswerer boxes;
    std::unique_ptr<HostileClient> client;
};

TEST_P(HostileCamTest, ClientStaysWithinItsBounds) {
    const long before = ResidentBytes();
    server.SendMessage("106#@&#mallory#@&#127.0.0.1");
    QElapsedTimer playing;
    playing.start();
    long largestGrowth = 0;
    qint64 slowestLine = 0;
    for (int line = 0; playing.elapsed() < kPlayMs && largestGrowth <= kResidentGrowthBound;
         ++line) {
        const qint64 delay = RoomLineDelay(line);
        slowestLine = delay < 0 ? kAnswerWithinMs + 1 : std::max(slowestLine, delay);
        largestGrowth = std::max(largestGrowth, WatchResidentGrowth(before, kProbeEveryMs));
    }
    RecordProperty("played_ms", int(playing.elapsed()));
    server.SendMessage("107#@&#mallory");
    QTest::qWait(kCloseSettleMs);
    const long growthAfterClose = ResidentBytes() - before;
    RecordProperty("largest_growth_kib", int(largestGrowth >> 10));
    RecordProperty("growth_after_close_kib", int(growthAfterClose >> 10));

    EXPECT_LE(largestGrowth, kResidentGrowthBound);
    EXPECT_LE(growthAfterClose, kResidentGrowthBound);
    EXPECT_LE(slowestLine, kAnswerWithinMs) << "a room line did not show within the bound";
    EXPECT_EQ(cam.connectionsElsewhere(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cams, HostileCamTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
