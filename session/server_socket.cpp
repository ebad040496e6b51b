#include "session/server_socket.h"

CServerSocket::CServerSocket(std::size_t maxMessageLength, QObject* parent)
    : QTcpSocket(parent), framer_(maxMessageLength) {
    // channelReadyRead is emitted also while a readyRead slot is running (a handler inside a
    // modal box), where readyRead is not: the messages that arrive meanwhile are dispatched
    // while the box is open.
    connect(this, &QTcpSocket::channelReadyRead, this, &CServerSocket::OnReceive);
    // Bytes that came with the server's close are dispatched before the close is handled.
    connect(this, &QTcpSocket::disconnected, this, &CServerSocket::OnReceive);
}

void CServerSocket::OnReceive() {
    std::string message;
    do {
        const QByteArray bytes = readAll();
        framer_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        while (framer_.Next(message)) {
            if (handler_) {
                handler_(message);
            }
        }
    } while (bytesAvailable() > 0);
}
