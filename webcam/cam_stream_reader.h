#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

// Fetches a camera stream with one HTTP/1.0 GET from the member's address. Only a "200"
// answer is read on; any other answer ends the stream, and no redirect is followed: a
// stream comes from its member's own address. The socket holds at most kBufferBytes that
// the consumer has not taken, so a consumer that stops reading holds the sender back.
class CamStreamReader : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kBufferBytes = 64 << 10;
    static constexpr qsizetype kMaxHeadBytes = 8 << 10;

    explicit CamStreamReader(QObject* parent = nullptr);

    // Connects from the local address unless it is null; a reader already open is closed.
    void Open(const QUrl& stream, const QHostAddress& localAddress);
    void Close();
    // Takes at most maxBytes of the stream received so far.
    QByteArray Read(qint64 maxBytes);

  signals:
    // Stream bytes are waiting to be read.
    void readable();
    // The connection failed or closed, or the answer was not the stream.
    void ended();

  private:
    void OnReadyRead();
    void ReadAnswerHead();
    void End();

    QTcpSocket socket_;
    bool open_ = false;
    bool headRead_ = false;
};
