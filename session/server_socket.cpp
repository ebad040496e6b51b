#include "session/server_socket.h"

CServerSocket::CServerSocket(std::size_t maxMessageLength, QObject* parent)
    : QTcpSocket(parent), framer_(maxMessageLength) {
    connect(this, &QTcpSocket::readyRead, this, &CServerSocket::OnReceive);
}

void CServerSocket::OnReceive() {
    const QByteArray bytes = readAll();
    framer_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    std::string message;
    while (framer_.Next(message)) {
        if (handler_) {
            handler_(message);
        }
    }
}
