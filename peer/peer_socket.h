#pragma once

#include <QObject>

class BoxService;
class QTcpSocket;

// A connection to another member's machine. It takes over a socket that is already
// connected; what the peer sends is never shown, and the peer's close shows the box "close".
class CPeerSocket : public QObject {
    Q_OBJECT
  public:
    CPeerSocket(QTcpSocket* connectedSocket, BoxService& boxes, QObject* parent = nullptr);

    QTcpSocket* socket() const { return socket_; }

  private:
    void OnReceive();
    void OnClose();

    QTcpSocket* socket_;
    BoxService& boxes_;
};
