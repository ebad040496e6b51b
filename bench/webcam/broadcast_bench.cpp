// The client's own broadcast, watched on loopback through the real front door and players:
// - capture to display: a filter right after the test source writes the monotonic clock
//   into each picture as 24 black and white blocks; when a cell paints, the stamp is read
//   back from its picture and taken from the clock (so the figure spans encoding, the HTTP
//   stream, decoding, the queued hand-over and the paint);
// - one broadcast plus its own cell and five received streams, the column beside a web view
//   in one window as in the client: the process's CPU seconds per 10 s with the broadcast
//   alone and with the six cells playing it, and the UI thread's longest gap between the
//   ticks of a 1 ms timer; with the column as a plain child of the window and in a native
//   window of its own (CYarnletViewHost), against gst-launch-1.0 doing the same encode and
//   six decodes into six X windows (ximagesink). Rounds alternate; medians are printed.
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSplitter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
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
#include "webcam/yarnlet_view_host.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kRounds = 3;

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

// A page for the web view beside the column.
const QString kPage = QStringLiteral(
    "<html><body><h1>Ovalo</h1><p>A page beside the camera column.</p></body></html>");

// The client's broadcast on the stamped test picture, and its camera column beside a web
// view in one window, wired as the client wires them.
struct Client {
    explicit Client(bool ownWindow) {
        settings.setValue(setting_keys::kVideoInput, kStampedPicture);
        settings.setValue(setting_keys::kAudioInput, QStringLiteral("audiotestsrc is-live=true"));
        settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
        settings.setValue(setting_keys::kEncoderPort, port);
        settings.setValue(setting_keys::kCamStreamPort, port);
        if (ownWindow) {
            window.addWidget(new CYarnletViewHost(column));
        } else {
            window.addWidget(column);
        }
        window.addWidget(web);
        web->setHtml(kPage);
        window.setSizes({740, 540});
        window.resize(1280, 800);
        window.show();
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
    QSplitter window;
    CYarnletView* column = new CYarnletView(settings, boxes, &GstCamPlayer::Create, nullptr);
    QWebEngineView* web = new QWebEngineView;
    RoomMemberAddresses members{column->camRegistry()};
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
    client.column->camRegistry().camWindows().at(0)->installEventFilter(&watch);
    QTest::qWait(kSeconds * 1000);
    client.members.CloseAllCamViews();
    PrintSpread("broadcast capture to display", latencies);
}

struct Load {
    UiLoad alone;
    UiLoad withStreams;
};

Load MeasureBroadcastAndSixCells(Client& client) {
    const UiLoad alone = ServeFor(kSeconds);
    for (const char* name : {"ann", "bob", "cid", "dan", "eve", "fay"}) {
        client.members.OpenCamView(QStringLiteral("127.0.0.1"), QString::fromLatin1(name));
    }
    QTest::qWait(1500);
    const UiLoad withStreams = ServeFor(kSeconds);
    client.members.CloseAllCamViews();
    return {alone, withStreams};
}

// The same encode as the broadcast's default profile, and six decodes into X windows the
// size of the pictures a cell shows; five of them also decode the sound.
const char* const kGstLaunchPipeline =
    "videotestsrc is-live=true pattern=black ! "
    "video/x-raw,format=I420,width=176,height=144,framerate=15/1 ! "
    "vp8enc end-usage=cbr deadline=1 cpu-used=8 target-bitrate=48000 keyframe-max-dist=15 "
    "lag-in-frames=0 ! tee name=v "
    "audiotestsrc is-live=true ! audioconvert ! audioresample ! opusenc audio-type=voice "
    "bitrate=16000 ! "
    "tee name=a "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "v. ! queue ! vp8dec ! videoconvert ! ximagesink "
    "a. ! queue ! opusdec ! fakesink sync=true a. ! queue ! opusdec ! fakesink sync=true "
    "a. ! queue ! opusdec ! fakesink sync=true a. ! queue ! opusdec ! fakesink sync=true "
    "a. ! queue ! opusdec ! fakesink sync=true";

double ProcessCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// gst-launch-1.0's CPU seconds over kSeconds, after it has run for 1.5 s; -1 when it did
// not run.
double MeasureGstLaunch() {
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.setStandardOutputFile(QProcess::nullDevice());
    gst.startCommand(QStringLiteral("gst-launch-1.0 -q ") +
                     QString::fromLatin1(kGstLaunchPipeline));
    if (!gst.waitForStarted()) {
        return -1;
    }
    QTest::qWait(1500);
    const double before = ProcessCpuSeconds(gst.processId());
    QTest::qWait(kSeconds * 1000);
    const double after = ProcessCpuSeconds(gst.processId());
    const bool ran = gst.state() == QProcess::Running;
    gst.terminate();
    gst.waitForFinished();
    return ran ? after - before : -1;
}

template <typename T, typename Of>
double Median(const std::vector<T>& rounds, Of of) {
    std::vector<double> values;
    for (const T& round : rounds) {
        values.push_back(double(of(round)));
    }
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void PrintLoad(const char* how, const std::vector<Load>& rounds) {
    std::printf("%s, broadcast alone: %.2f CPU s per 10 s, UI thread longest gap %.0f ms\n", how,
                Median(rounds, [](const Load& l) { return l.alone.cpuSeconds; }) * 10 / kSeconds,
                Median(rounds, [](const Load& l) { return l.alone.longestGapMs; }));
    std::printf(
        "%s, broadcast + own cell + 5 received streams: %.2f CPU s per 10 s, UI thread "
        "longest gap %.0f ms\n",
        how, Median(rounds, [](const Load& l) { return l.withStreams.cpuSeconds; }) * 10 / kSeconds,
        Median(rounds, [](const Load& l) { return l.withStreams.longestGapMs; }));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (getuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    gst_element_register(nullptr, "capturestamp", GST_RANK_NONE, capture_stamp_get_type());
    std::vector<Load> plainChild;
    std::vector<Load> ownWindow;
    std::vector<double> gstLaunch;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool own : {false, true}) {
            Client client(own);
            if (!client.Running()) {
                std::fprintf(stderr, "the broadcast did not start: %s\n",
                             client.boxes.texts().join(", ").toUtf8().constData());
                return 1;
            }
            if (own && round == 0) {
                MeasureCaptureToDisplay(client);
            }
            (own ? ownWindow : plainChild).push_back(MeasureBroadcastAndSixCells(client));
        }
        gstLaunch.push_back(MeasureGstLaunch());
    }
    std::printf("medians of %d alternating rounds, %d s each:\n", kRounds, kSeconds);
    PrintLoad("column as a child of the window", plainChild);
    PrintLoad("column in a native window of its own", ownWindow);
    const double gst = Median(gstLaunch, [](double cpu) { return cpu; });
    std::printf("gst-launch-1.0, same encode and 6 decodes into ximagesink: %.2f CPU s per 10 s\n",
                gst * 10 / kSeconds);
    const double client = Median(ownWindow, [](const Load& l) { return l.withStreams.cpuSeconds; });
    if (gst > 0) {
        std::printf(
            "client / gst-launch-1.0: %.1f (column as a child of the window %.1f)\n", client / gst,
            Median(plainChild, [](const Load& l) { return l.withStreams.cpuSeconds; }) / gst);
    }
    return 0;
}
