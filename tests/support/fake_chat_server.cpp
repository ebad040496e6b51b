/*
 * Accepts clients, cuts their byte streams into messages at zero bytes and writes scripted bytes
 * back to the newest client. It runs on the event loop, so the waits go through QTest::qWaitFor,
 * which serves events between checks. Clients are kept in order of arrival, which makes the last
 * entry the newest, and their QPointer turns null once the socket is deleted.
 */
#include "tests/support/fake_chat_server.h"

#include <QTest>

FakeChatServer::FakeChatServer(const QHostAddress& address, quint16 port) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeChatServer::OnNewConnection);
    server_.listen(address, port);
}

bool FakeChatServer::WaitForMessages(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return received_.size() >= count; }, timeoutMs);
}

bool FakeChatServer::WaitForClient(int timeoutMs) {
    return QTest::qWaitFor([&] { return clientCount() > 0; }, timeoutMs);
}

int FakeChatServer::clientCount() const {
    int count = 0;
    for (const auto& client : clients_) {
        // A deleted or disconnected client stays in the list but adds 0.
        count += client && client->state() == QAbstractSocket::ConnectedState;
    }
    return count;
}

void FakeChatServer::SendRaw(const QByteArray& bytes) {
    if (!clients_.isEmpty() && clients_.last()) {
        clients_.last()->write(bytes);
        clients_.last()->flush();
    }
}

void FakeChatServer::SendMessage(const QByteArray& text) {
    SendRaw(text + '\0');
}

void FakeChatServer::CloseClient() {
    if (!clients_.isEmpty() && clients_.last()) {
        clients_.last()->disconnectFromHost();
    }
}

void FakeChatServer::OnNewConnection() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        clients_ << client;
        connect(client, &QTcpSocket::readyRead, this, [this, client] { OnReadyRead(client); });
    }
}

void FakeChatServer::OnReadyRead(QTcpSocket* client) {
    // TCP may split or join messages, so each client has its own buffer: "ab\0c" yields "ab" and
    // keeps "c" until its zero byte arrives.
    QByteArray& pending = pending_[client];
    pending += client->readAll();
    qsizetype end;
    while ((end = pending.indexOf('\0')) >= 0) {
        const QByteArray message = pending.left(end);
        pending.remove(0, end + 1);
        received_ << message;
        emit messageReceived(message);
    }
}

QHostAddress FakeChatServer::newestClientAddress() const {
    return clients_.isEmpty() || !clients_.last() ? QHostAddress() : clients_.last()->peerAddress();
}
