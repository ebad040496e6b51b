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
}

bool EncoderFrontDoor::Open(const QString& localAddress, quint16 port) {
    close();
    const QHostAddress address =
        localAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(localAddress);
    return !address.isNull() && listen(address, port);
}

void EncoderFrontDoor::incomingConnection(qintptr socketDescriptor) {
    auto* viewer = new PendingViewer(int(socketDescriptor), kRequestTimeoutMs, this);
    connect(viewer, &PendingViewer::requestRead, this, [this, viewer](RequestHead head) {
        Answer(*viewer, head);
        viewer->deleteLater();
    });
}

void EncoderFrontDoor::Answer(PendingViewer& viewer, RequestHead head) {
    if (head == RequestHead::Incomplete) {
        return;
    }
    if (!gate_.Admits(viewer.peerAddress())) {
        viewer.Send(Refusal("403 Forbidden"));
    } else if (head == RequestHead::TooLong || head == RequestHead::Malformed) {
        viewer.Send(Refusal("400 Bad Request"));
    } else if (head == RequestHead::OtherMethod) {
        viewer.Send(Refusal("405 Method Not Allowed"));
    } else if (!sink_.IsStreaming() || sink_.ViewerCount() >= kMaxViewers) {
        viewer.Send(Refusal("503 Service Unavailable"));
    } else {
        viewer.Send(kStreamHeaders);
        if (head == RequestHead::Get) {
            sink_.AddViewer(viewer.Release());
        }
    }
}
