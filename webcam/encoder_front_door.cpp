/*
 * Accepts viewers over TCP, has a PendingViewer read the request head, and answers it. A viewer
 * granted the stream is handed to the sink; the others are closed. The gate is asked when the
 * request is answered, and again for viewers in the sink when it narrows.
 */
#include "webcam/encoder_front_door.h"

#include <csignal>

#include "webcam/pending_viewer.h"
#include "webcam/viewer_gate.h"
#include "webcam/viewer_sink.h"

namespace {
const QByteArray kStreamHeaders = QByteArrayLiteral(
    "HTTP/1.0 200 OK\r\n"
    "Content-Type: video/webm\r\n"
    "Cache-Control: no-cache, no-store\r\n"
    "Pragma: no-cache\r\n"
    "Connection: close\r\n\r\n");

QByteArray Refusal(const QByteArray& status) {
    return "HTTP/1.0 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
}  // namespace

EncoderFrontDoor::EncoderFrontDoor(const ViewerGate& gate, ViewerSink& sink, QObject* parent)
    : QTcpServer(parent), gate_(gate), sink_(sink) {
    // A viewer that leaves mid-write must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    connect(&gate_, &ViewerGate::narrowed, this, &EncoderFrontDoor::CutViewersNoLongerAdmitted);
}

void EncoderFrontDoor::CutViewersNoLongerAdmitted() {
    sink_.CutViewers([this](const QHostAddress& viewer) { return !gate_.Admits(viewer); });
}

bool EncoderFrontDoor::Open(const QString& localAddress, quint16 port) {
    // A server that is already listening refuses listen(), so reopening has to close first.
    close();
    // Empty text listens on all interfaces. Text that is not an IP literal gives a null address,
    // and Open returns false rather than listening more widely.
    const QHostAddress address =
        localAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(localAddress);
    return !address.isNull() && listen(address, port);
}

void EncoderFrontDoor::incomingConnection(qintptr socketDescriptor) {
    auto* viewer = new PendingViewer(int(socketDescriptor), kRequestTimeoutMs, this);
    connect(viewer, &PendingViewer::requestRead, this,
            [this, viewer](RequestHead head) { Answer(*viewer, head); });
}

void EncoderFrontDoor::Answer(PendingViewer& viewer, RequestHead head) {
    // Without a complete head there is nothing to answer, so the connection closes with no status
    // line.
    if (head == RequestHead::Incomplete) {
        viewer.Close();
        return;
    }
    const QByteArray answer = AnswerTo(viewer, head);
    viewer.Send(answer);
    // The answer alone does not decide: a head other than Get that passes the checks in AnswerTo
    // receives the same headers, but is closed without a stream.
    if (head == RequestHead::Get && answer == kStreamHeaders) {
        sink_.AddViewer(viewer.Release(), viewer.peerAddress());
        // This runs inside the viewer's own requestRead signal, so deleting it has to wait for the
        // event loop.
        viewer.deleteLater();
    } else {
        viewer.Close();
    }
}

QByteArray EncoderFrontDoor::AnswerTo(const PendingViewer& viewer, RequestHead head) const {
    // Asked first, so an address not admitted gets 403 whatever it sent, and learns nothing of
    // whether a stream is running.
    if (!gate_.Admits(viewer.peerAddress())) {
        return Refusal("403 Forbidden");
    }
    if (head == RequestHead::TooLong || head == RequestHead::Malformed) {
        return Refusal("400 Bad Request");
    }
    if (head == RequestHead::OtherMethod) {
        return Refusal("405 Method Not Allowed");
    }
    // The count does not yet include this viewer, so reaching kMaxViewers already refuses it.
    if (!sink_.IsStreaming() || sink_.ViewerCount() >= kMaxViewers) {
        return Refusal("503 Service Unavailable");
    }
    return kStreamHeaders;
}
