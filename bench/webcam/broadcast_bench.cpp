// The client's own broadcast, watched on loopback through the real front door and players:
// - capture to display: a filter right after the test source writes the monotonic clock
//   into each picture as 24 black and white blocks; when a cell paints, the stamp is read
//   back from its picture and taken from the clock (so the figure spans encoding, the HTTP
//   stream, decoding, the queued hand-over and the paint);
// - one broadcast plus five received streams: the process's CPU seconds per 10 s with the
//   broadcast alone and with five remote cells playing it, and the UI thread's longest gap
//   between the ticks of a 1 ms timer.
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "bench/webcam/frame_stamp.h"
#include "bench/webcam/print_spread.h"
#include "bench/webcam/ui_load.h"
#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "webcam/broadcast_encoder.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/gst_cam_player.h"
#include "webcam/room_member_addresses.h"
#include "webcam/yarnlet_view.h"

namespace {

constexpr int kSeconds = 10;

}  // namespace

// "capturestamp": an in-place filter on I420 176x144 pictures that writes the stamp.
struct CaptureStamp {
    GstBaseTransform parent;
};
struct CaptureStampClass {
    GstBaseTransformClass parent;
};
G_DEFINE_TYPE(CaptureStamp, capture_stamp, GST_TYPE_BASE_TRANSFORM)

static GstFlowReturn WriteStamp(GstBaseTransform*, GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        return GST_FLOW_OK;
    }
    frame_stamp::Write(map.data);
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

static void capture_stamp_class_init(CaptureStampClass* klass) {
    static GstStaticPadTemplate sink =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                                GST_STATIC_CAPS("video/x-raw,format=I420,width=176,height=144"));
    static GstStaticPadTemplate src =
        GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                GST_STATIC_CAPS("video/x-raw,format=I420,width=176,height=144"));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sink);
    gst_element_class_add_static_pad_template(element, &src);
    gst_element_class_set_static_metadata(element, "Capture stamp", "Filter/Video",
                                          "Writes the capture time into each picture", "Ovalo");
    GST_BASE_TRANSFORM_CLASS(klass)->transform_ip = WriteStamp;
}

static void capture_stamp_init(CaptureStamp*) {}

namespace {

const QString kStampedPicture = QStringLiteral(
    "videotestsrc is-live=true pattern=black ! "
    "video/x-raw,format=I420,width=176,height=144,framerate=15/1 ! capturestamp");

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class NoStatusPanes : public StatusPanes {
  public:
    void SetNetworkStatus(const QString&, int) override {}
    void SetEncoderStatus(const QString&, int) override {}
};

// The client's broadcast on the stamped test picture, and its camera column, wired as the
// client wires them.
struct Client {
    Client() {
        settings.setValue(setting_keys::kVideoInput, kStampedPicture);
        settings.setValue(setting_keys::kAudioInput, QStringLiteral("audiotestsrc is-live=true"));
        settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
        settings.setValue(setting_keys::kEncoderPort, port);
        settings.setValue(setting_keys::kCamStreamPort, port);
        column.resize(740, 480);
        column.show();
        members.SetCamViewerUserName(QStringLiteral("ann"));
        encoder.SetUp();
        encoder.StartBroadcast();
    }

    bool Running() {
        return QTest::qWaitFor(
            [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000);
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    quint16 port = FreePort();
    RecordingBoxService boxes;
    NoStatusPanes status;
    CYarnletView column{settings, boxes, &GstCamPlayer::Create, nullptr};
    RoomMemberAddresses members{column.camRegistry()};
    CBroadcastEncoder encoder{settings, boxes, status, members};
};

void MeasureCaptureToDisplay(Client& client) {
    std::vector<qint64> latencies;
    PaintWatch watch([&](CCamWnd& window) {
        if (!window.frame().isNull()) {
            latencies.push_back(frame_stamp::AgeMs(window.frame()));
        }
    });
    client.members.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    client.column.camRegistry().camWindows().at(0)->installEventFilter(&watch);
    QTest::qWait(kSeconds * 1000);
    client.members.CloseAllCamViews();
    PrintSpread("broadcast capture to display", latencies);
}

void MeasureBroadcastAndFiveStreams(Client& client) {
    const UiLoad alone = ServeFor(kSeconds);
    for (const char* name : {"bob", "cid", "dan", "eve", "fay"}) {
        client.members.OpenCamView(QStringLiteral("127.0.0.1"), QString::fromLatin1(name));
    }
    QTest::qWait(1500);
    const UiLoad withStreams = ServeFor(kSeconds);
    std::printf("broadcast alone: %.2f CPU s per 10 s, UI thread longest gap %lld ms\n",
                alone.cpuSeconds * 10 / kSeconds, alone.longestGapMs);
    std::printf(
        "broadcast + 5 received streams: %.2f CPU s per 10 s, UI thread longest gap "
        "%lld ms\n",
        withStreams.cpuSeconds * 10 / kSeconds, withStreams.longestGapMs);
    client.members.CloseAllCamViews();
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    gst_element_register(nullptr, "capturestamp", GST_RANK_NONE, capture_stamp_get_type());
    Client client;
    if (!client.Running()) {
        std::fprintf(stderr, "the broadcast did not start: %s\n",
                     client.boxes.texts().join(", ").toUtf8().constData());
        return 1;
    }
    MeasureCaptureToDisplay(client);
    MeasureBroadcastAndFiveStreams(client);
    return 0;
}
