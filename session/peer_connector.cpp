/*
 * Opens a connection to a peer without blocking: it returns at once, and exactly one outcome,
 * success or giving up, decides the socket's fate. The windows object must outlive the attempt.
 */
#include "session/peer_connector.h"

#include <QTcpSocket>
#include <QTimer>

#include "session/ui_ports.h"

void ConnectToPeer(PeerChatWindows& windows, const QString& address, const QString& name,
                   quint16 port, int timeoutMs, QObject* context) {
    if (address.isEmpty()) {
        return;
    }
    auto* socket = new QTcpSocket(context);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    const auto giveUp = [socket] {
        // Disconnecting first keeps abort from setting off further handlers; deletion is deferred
        // because this can run inside the socket's own signal.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(timeout, &QTimer::timeout, socket, giveUp);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, giveUp);
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [&windows, socket, timeout, address, name] {
                         timeout->deleteLater();
                         // From here a later socket error must not reach giveUp, which would
                         // delete the window's socket.
                         socket->disconnect();
                         windows.OpenPeerChat(socket, address, name);
                     });
    timeout->start(timeoutMs);
    socket->connectToHost(address, port);
}
