// The camera grid on loopback, with real players fed by a served test stream:
// - first frame: from OpenCamView to the first paint of the cell with a picture, over
//   openings spread over the keyframe interval (the stream runs; a new viewer waits for the
//   next keyframe, at most 1 s away);
// - capture to display: the test source stamps each picture with the monotonic clock as
//   24 black and white blocks; when the cell paints, the stamp is read back from its picture
//   and taken from the clock;
// - six cells at once: the grid's CPU seconds per 10 s (the process's CPU time with the six
//   players minus the same time with the stream alone) and the UI thread's longest gap
//   between 1 ms timer ticks.
#include <gst/gst.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/webcam/frame_stamp.h"
#include "bench/webcam/print_spread.h"
#include "bench/webcam/ui_load.h"
#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "tests/support/webm_test_stream.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/gst_cam_player.h"
#include "webcam/yarnlet_view.h"

namespace {

constexpr int kOpenings = 20;
constexpr int kLatencySeconds = 10;
constexpr int kLoadSeconds = 10;

// Writes the capture time into the luma plane of an I420 picture, one block per bit.
GstPadProbeReturn StampPicture(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        return GST_PAD_PROBE_OK;
    }
    frame_stamp::Write(map.data);
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

struct Column {
    explicit Column(quint16 port) {
        settings.setValue(setting_keys::kCamStreamPort, port);
        view.resize(740, 480);
        view.show();
        grid.SetCamViewerUserName(QStringLiteral("ann"));
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    CYarnletView view{settings, boxes, &GstCamPlayer::Create, nullptr};
    CamRegistry& grid = view.camRegistry();
};

void MeasureFirstFrame(Column& column) {
    std::vector<qint64> delays;
    for (int opening = 0; opening < kOpenings; ++opening) {
        QElapsedTimer clock;
        qint64 painted = -1;
        PaintWatch watch([&](CCamWnd& window) {
            if (painted < 0 && !window.frame().isNull()) {
                painted = clock.elapsed();
            }
        });
        clock.start();
        column.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
        column.grid.camWindows().at(0)->installEventFilter(&watch);
        (void)QTest::qWaitFor([&] { return painted >= 0; }, 5000);
        if (painted >= 0) {
            delays.push_back(painted);
        }
        column.grid.CloseAllCamViews();
        // Openings spread over the keyframe interval rather than locked to it.
        QTest::qWait(100 + opening * 397 % 1000);
    }
    PrintSpread("first frame painted after OpenCamView", delays);
}

void MeasureLatency(Column& column) {
    std::vector<qint64> latencies;
    PaintWatch watch([&](CCamWnd& window) {
        if (!window.frame().isNull()) {
            latencies.push_back(frame_stamp::AgeMs(window.frame()));
        }
    });
    column.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    column.grid.camWindows().at(0)->installEventFilter(&watch);
    QTest::qWait(kLatencySeconds * 1000);
    column.grid.CloseAllCamViews();
    PrintSpread("capture to display", latencies);
}

void MeasureSixCells(Column& column) {
    const auto [streamOnly, streamGap] = ServeFor(kLoadSeconds);
    column.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("ann"));
    for (const char* name : {"bob", "cid", "dan", "eve", "fay"}) {
        column.grid.OpenCamView(QStringLiteral("127.0.0.1"), QString::fromLatin1(name));
    }
    QTest::qWait(1500);
    const auto [withGrid, gridGap] = ServeFor(kLoadSeconds);
    std::printf("six cells: grid CPU %.2f s per 10 s (stream alone %.2f s, with grid %.2f s)\n",
                (withGrid - streamOnly) * 10.0 / kLoadSeconds, streamOnly, withGrid);
    std::printf("six cells: UI thread longest gap %lld ms (stream alone %lld ms)\n", gridGap,
                streamGap);
    column.grid.CloseAllCamViews();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    WebmTestStream stream(
        QStringLiteral("videotestsrc is-live=true pattern=black ! "
                       "video/x-raw,format=I420,width=176,height=144,"
                       "framerate=15/1 ! identity name=stamp"));
    if (!stream.isServing()) {
        std::fprintf(stderr, "the test stream could not be started\n");
        return 1;
    }
    GstElement* stamp = stream.element("stamp");
    GstPad* stampOut = gst_element_get_static_pad(stamp, "src");
    gst_pad_add_probe(stampOut, GST_PAD_PROBE_TYPE_BUFFER, StampPicture, nullptr, nullptr);
    gst_object_unref(stampOut);
    gst_object_unref(stamp);

    Column column(stream.port());
    QTest::qWait(1000);
    MeasureFirstFrame(column);
    MeasureLatency(column);
    MeasureSixCells(column);
    return 0;
}
