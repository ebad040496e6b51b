#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A scriptable chat server on a loopback address for tests. It records every zero-byte
// framed message that its clients send and writes scripted bytes to them.
class FakeChatServer : public QObject {
    Q_OBJECT
  public:
    explicit FakeChatServer(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")),
                            quint16 port = 0);

    quint16 port() const { return server_.serverPort(); }
    bool isListening() const { return server_.isListening(); }

    // Messages received so far from all clients, in order, without their zero bytes.
    const QList<QByteArray>& received() const { return received_; }
    // Waits (serving events) until at least count messages have arrived; false on time-out.
    bool WaitForMessages(int count, int timeoutMs = 5000);
    bool WaitForClient(int timeoutMs = 5000);
    int clientCount() const;
    // The address the newest client connected from.
    QHostAddress newestClientAddress() const;

    // Writes raw bytes, as given, to the newest client (several messages, or half of one).
    void SendRaw(const QByteArray& bytes);
    // Writes one message and its zero byte to the newest client.
    void SendMessage(const QByteArray& text);
    void CloseClient();
    // No further client can connect.
    void StopListening() { server_.close(); }

  signals:
    void messageReceived(const QByteArray& text);

  private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* client);

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> clients_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> received_;
};
