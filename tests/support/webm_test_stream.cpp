/*
 * Encodes two raw sources into one WebM stream with GStreamer and hands each HTTP viewer's socket
 * to the pipeline's sink. The constructor starts the pipeline before it listens. Qt handles a
 * connection only until its request is complete; from then on the sink writes to a duplicate of
 * the descriptor, which viewers_ also keeps because this class has to close it.
 */
#include "tests/support/webm_test_stream.h"

#include <gst/gst.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTcpSocket>
#include <csignal>

namespace {
constexpr qsizetype kMaxRequest = 8192;
const QByteArray kAnswer =
    "HTTP/1.0 200 OK\r\nContent-Type: video/webm\r\nCache-Control: no-cache\r\n\r\n";
const QByteArray kRefusal =
    "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// A key frame at least every 15 frames, at 15 frames a second, keeps a new viewer's wait for one
// to about a second of stream. The closing "mux." joins the audio branch to the muxer named in the
// video branch.
QString PipelineDescription(const QString& videoSource, const QString& audioSource) {
    return videoSource +
           QStringLiteral(
               " ! videoconvert ! videoscale ! videorate ! "
               "video/x-raw,format=I420,width=176,height=144,framerate=15/1 ! "
               "vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=48000 "
               "keyframe-max-dist=15 lag-in-frames=0 ! queue ! "
               "webmmux name=mux streamable=true ! "
               "multifdsink name=sink sync-method=next-keyframe recover-policy=keyframe ") +
           audioSource +
           QStringLiteral(
               " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! "
               "opusenc bitrate=16000 audio-type=voice ! queue ! mux.");
}
}  // namespace

WebmTestStream::WebmTestStream(const QString& videoSource, const QString& audioSource) {
    // A write to a viewer that has hung up would otherwise end the process by signal. The setting
    // holds for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(PipelineDescription(videoSource, audioSource).toUtf8(), &error);
    // The parser can report an error and still return a partly built pipeline, so both are
    // released. The null pipeline_ keeps isServing() false.
    if (error) {
        g_error_free(error);
        if (pipeline_) {
            gst_object_unref(pipeline_);
        }
        pipeline_ = nullptr;
        return;
    }
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    connect(&server_, &QTcpServer::newConnection, this, &WebmTestStream::OnNewConnection);
    server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

WebmTestStream::~WebmTestStream() {
    if (pipeline_) {
        // Stops the pipeline before the descriptors are closed below, so that the sink no longer
        // writes to them.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }
    for (int fd : viewers_) {
        ::close(fd);
    }
}

void WebmTestStream::SetHeld(bool held) {
    gst_element_set_state(pipeline_, held ? GST_STATE_PAUSED : GST_STATE_PLAYING);
}

void WebmTestStream::DropViewers() {
    for (int fd : viewers_) {
        // The sink lets go first, because a closed descriptor's number can be reused at once.
        g_signal_emit_by_name(sink_, "remove", fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    viewers_.clear();
}

GstElement* WebmTestStream::element(const char* name) const {
    return pipeline_ ? gst_bin_get_by_name(GST_BIN(pipeline_), name) : nullptr;
}

// Reads the request up to its blank line, answers with the stream's headers and hands a
// copy of the socket to the sink, which sends the stream header and then whole clusters;
// while refusing, answers 503 and closes.
void WebmTestStream::OnNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxRequest) {
                socket->abort();
                return;
            }
            // Peeking leaves the bytes in place, so a request that arrives in pieces is looked at
            // from its start each time.
            if (!socket->peek(kMaxRequest).contains("\r\n\r\n") || !pipeline_) {
                return;
            }
            requesters_ << socket->peerAddress();
            if (refusing_) {
                socket->write(kRefusal);
                socket->disconnectFromHost();
                return;
            }
            // The duplicate keeps the connection open when abort() closes Qt's own descriptor. The
            // headers go out before the sink gets it, so they precede the WebM data.
            const int fd = ::dup(int(socket->socketDescriptor()));
            ::send(fd, kAnswer.constData(), kAnswer.size(), MSG_NOSIGNAL);
            viewers_.push_back(fd);
            g_signal_emit_by_name(sink_, "add", fd);
            socket->abort();
            socket->deleteLater();
        });
    }
}
