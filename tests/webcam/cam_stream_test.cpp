/*
 * Plays real streams from a local test server through GstCamPlayer and checks what the camera
 * cells show while a stream runs, is refused, ends, stalls or cannot be reached. LiveColumn opens
 * no camera itself, so that each test can first store the server's port in the settings. The tests
 * then steer the server and wait, with the event loop running, until the cells have followed.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "tests/support/webm_test_stream.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/gst_cam_player.h"
#include "webcam/yarnlet_view.h"

namespace {

// An upper limit rather than a delay: qWaitFor returns as soon as its condition holds.
constexpr int kStreamWaitMs = 10000;

// The camera column with real players, for the user ann.
struct LiveColumn {
    LiveColumn() {
        column.resize(740, 480);
        column.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&column));
        grid.SetCamViewerUserName(QStringLiteral("ann"));
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    CYarnletView column{settings, boxes, &GstCamPlayer::Create, nullptr};
    CamRegistry& grid = column.camRegistry();
};

// Samples every fourth pixel both ways, so the result is a lower bound; a 176 by 144 image gives
// 44 by 36 samples.
int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort() {
    // Listening on port 0 makes the system choose a free port; the probe closes on return, so the
    // number comes back without its listener.
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

TEST(CamStream, RemoteAndOwnCellsPaintTheServedPictures) {
    WebmTestStream stream;
    ASSERT_TRUE(stream.isServing());
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("ann"));

    for (CCamWnd* window : {live.grid.camWindows().at(0), live.grid.ownCamWindow()}) {
        // Pictures arrive asynchronously, so the size and colours can be checked only once a first
        // frame is there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->frame().isNull(); }, kStreamWaitMs));
        EXPECT_EQ(window->frame().size(), QSize(176, 144));
        EXPECT_GT(DistinctColours(window->grab().toImage()), 2);
        EXPECT_FALSE(window->IsStopped());
    }
    EXPECT_TRUE(live.boxes.boxes.empty());

    live.grid.CloseAllCamViews();
    EXPECT_EQ(live.grid.camCount(), 0);
}

// Measures the painted widget rather than frame(), so it also sees darkening that is applied while
// painting.
int CentreBrightness(CCamWnd* window) {
    return qGray(window->grab().toImage().pixel(window->rect().center()));
}

// Needs both conditions, because a cell keeps its last frame after its stream has ended, so a
// frame alone does not prove that it is live.
bool BecomesLive(CCamWnd* window) {
    return QTest::qWaitFor([&] { return window->isLive() && !window->frame().isNull(); },
                           kStreamWaitMs);
}

TEST(CamStream, CellsThatAskBeforeTheStreamPlaysShowItOnceItPlays) {
    WebmTestStream stream;
    ASSERT_TRUE(stream.isServing());
    stream.SetRefusing(true);
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("ann"));
    // Lets at least two requests reach the refusing server before it starts to serve. The cameras
    // are not opened again afterwards, so the cells have to go live by asking again themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.requesters().size() >= 2; }, kStreamWaitMs));

    stream.SetRefusing(false);
    for (CCamWnd* window : {live.grid.camWindows().at(0), live.grid.ownCamWindow()}) {
        EXPECT_TRUE(BecomesLive(window));
    }
}

TEST(CamStream, ACellWhoseStreamEndsShowsItAndFollowsTheStreamWhenItComesBack) {
    // An all-white picture makes the states easy to tell apart: above 200 while live, below 128
    // when the last frame is shown darkened.
    WebmTestStream stream(QStringLiteral("videotestsrc is-live=true pattern=white"));
    ASSERT_TRUE(stream.isServing());
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    CCamWnd* window = live.grid.camWindows().at(0);
    ASSERT_TRUE(BecomesLive(window));
    EXPECT_GT(CentreBrightness(window), 200);

    // Refusing comes before dropping; otherwise the cell could reconnect at once and the wait for
    // it to stop being live might miss the gap.
    stream.SetRefusing(true);
    stream.DropViewers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLive(); }, kStreamWaitMs));
    EXPECT_FALSE(window->frame().isNull());
    EXPECT_LT(CentreBrightness(window), 128);
    const qsizetype requestsWhileDown = stream.requesters().size();
    // Asks for at least two further requests, for instance 5 after a count of 3, which shows that
    // the cell keeps retrying rather than trying once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.requesters().size() > requestsWhileDown + 1; },
                                kStreamWaitMs));

    stream.SetRefusing(false);
    EXPECT_TRUE(BecomesLive(window));
    EXPECT_GT(CentreBrightness(window), 200);
}

TEST(CamStream, ACellWhoseStreamStallsAsksForItAgain) {
    WebmTestStream stream;
    ASSERT_TRUE(stream.isServing());
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    CCamWnd* window = live.grid.camWindows().at(0);
    ASSERT_TRUE(BecomesLive(window));

    stream.SetHeld(true);
    const qsizetype requestsBeforeTheStall = stream.requesters().size();
    // The limit is tied to kStallMs because the cell has to notice the silence by itself; twice
    // that time leaves room for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLive(); }, 2 * CCamWnd::kStallMs));
    stream.SetHeld(false);
    EXPECT_TRUE(BecomesLive(window));
    // The count must have grown, so the picture came back through a new request and not merely
    // because the old connection resumed.
    EXPECT_GT(stream.requesters().size(), requestsBeforeTheStall);
}

TEST(CamStream, ThePlayerConnectsFromTheLocalAddress) {
    WebmTestStream stream;
    ASSERT_TRUE(stream.isServing());
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    // Deliberately a different loopback address from the one the server is reached at, so the
    // requester seen there shows that the player bound to this setting.
    live.settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.2"));
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));

    EXPECT_TRUE(BecomesLive(live.grid.camWindows().at(0)));
    ASSERT_FALSE(stream.requesters().isEmpty());
    EXPECT_EQ(stream.requesters().first(), QHostAddress(QStringLiteral("127.0.0.2")));
}

// Unlike a player that cannot be made, an unreachable stream raises no message box, and the camera
// keeps its cell and its flag.
TEST(CamStream, AStreamThatCannotBeOpenedShowsNothingAndKeepsTheFrame) {
    LiveColumn live;
    live.settings.setValue(setting_keys::kCamStreamPort, ClosedPort());
    live.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));

    CCamWnd* window = live.grid.camWindows().at(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsStopped(); }, kStreamWaitMs));
    EXPECT_TRUE(window->frame().isNull());
    // Above the name along the cell's bottom.
    EXPECT_EQ(
        DistinctColours(window->grab(QRect(0, 0, window->width(), window->height() / 2)).toImage()),
        1);
    EXPECT_TRUE(live.grid.cellFlag(1));
    EXPECT_TRUE(live.boxes.boxes.empty());
}

}  // namespace
