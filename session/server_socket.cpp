#include "session/server_socket.h"

#include <QCoreApplication>

CServerSocket::CServerSocket(std::size_t maxMessageLength, QObject* parent)
    : QTcpSocket(parent), framer_(maxMessageLength) {
    // channelReadyRead is emitted also while a readyRead slot is running (a handler inside a
    // modal box), where readyRead is not: the messages that arrive meanwhile are dispatched
    // while the box is open.
    connect(this, &QTcpSocket::channelReadyRead, this, &CServerSocket::OnReceive);
    // Bytes that came with the server's close are dispatched before the close is handled.
    connect(this, &QTcpSocket::disconnected, this, &CServerSocket::OnReceive);
}

// QAbstractSocket's destructor closes an open connection and emits disconnected; by then this
// object is no longer a CServerSocket, so neither its handlers nor a queued hand-out may run.
CServerSocket::~CServerSocket() {
    disconnect();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    abort();
}

void CServerSocket::OnReceive() {
    do {
        const QByteArray bytes = isReadable() ? readAll() : QByteArray();
        framer_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        HandOutMessages();
    } while (bytesAvailable() > 0);
}

// Messages are taken out one at a time, in order. While one is handled, the next ones wait
// for a queued call: when the handler opens a modal box, that call runs inside the box's
// event loop, so the messages that came in the same read are not held up behind the box.
void CServerSocket::HandOutMessages() {
    std::string message;
    while (framer_.Next(message)) {
        if (framer_.hasMessage()) {
            HandOutLater();
        }
        if (handler_) {
            handler_(message);
        }
    }
}

void CServerSocket::HandOutLater() {
    if (handOutQueued_) {
        return;
    }
    handOutQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            handOutQueued_ = false;
            HandOutMessages();
        },
        Qt::QueuedConnection);
}
