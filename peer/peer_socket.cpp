#include "peer/peer_socket.h"

#include <QTcpSocket>

#include "session/box_service.h"

CPeerSocket::CPeerSocket(QTcpSocket* connectedSocket, BoxService& boxes, QObject* parent)
    : QObject(parent), socket_(connectedSocket), boxes_(boxes) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &CPeerSocket::OnReceive);
    connect(socket_, &QTcpSocket::disconnected, this, &CPeerSocket::OnClose);
    OnReceive();
}

// Nothing reads what the peer sends; it is dropped so that it cannot pile up in memory.
void CPeerSocket::OnReceive() {
    socket_->skip(socket_->bytesAvailable());
}

void CPeerSocket::OnClose() {
    boxes_.Show({.text = QStringLiteral("close")});
}
