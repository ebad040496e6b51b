#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class WebmTestStream;

// What a hostile member's stream server sends to each viewer that asks.
enum class HostileCam {
    // A valid WebM stream header, then random bytes as fast as the viewer takes them.
    RandomBytesAfterHeader,
    // A real VP8 stream whose key frames declare 16383x16383 pictures.
    HugeFrames,
    // A redirect to a server elsewhere, which counts the connections it gets.
    RedirectElsewhere,
    // A valid stream header, then nothing while the connection stays open.
    StallAfterHeader,
};

// A hostile member's camera stream server on 127.0.0.1 and a free port. The header and the
// frames come from a real test stream.
class HostileCamServer : public QObject {
    Q_OBJECT
  public:
    explicit HostileCamServer(HostileCam kind);
    ~HostileCamServer() override;

    // Whether it listens and has the test stream's header.
    bool isReady() const { return server_.isListening() && !header_.isEmpty(); }
    quint16 port() const { return server_.serverPort(); }
    int connectionsElsewhere() const { return connectionsElsewhere_; }

  private:
    void Serve(QTcpSocket* viewer);
    void SendRandomBytes(QTcpSocket* viewer);
    void RelayWithHugeFrames(QTcpSocket* viewer);

    const HostileCam kind_;
    std::unique_ptr<WebmTestStream> stream_;
    QByteArray header_;
    QTcpServer server_;
    QTcpServer elsewhere_;
    int connectionsElsewhere_ = 0;
};
