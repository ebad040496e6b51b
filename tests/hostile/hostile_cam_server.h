#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <memory>

class WebmTestStream;

// What a hostile member's stream server sends to each viewer that asks.
enum class HostileCam {
    // A valid WebM (EBML) header, then random bytes as fast as the viewer takes them, the
    // first of which starts an element ID longer than EBML allows.
    RandomBytesAfterHeader,
    // A real VP8 stream whose key frames declare 16383x16383 pictures.
    HugeFrames,
    // A redirect to a server elsewhere, which counts the connections it gets.
    RedirectElsewhere,
    // A valid stream header, then nothing while the connection stays open.
    StallAfterHeader,
};

// A hostile member's camera stream server on 127.0.0.1 and a free port, serving from a
// thread of its own, so that it sends as fast as a server elsewhere would. The header and
// the frames come from a real test stream.
class HostileCamServer {
  public:
    explicit HostileCamServer(HostileCam kind);
    ~HostileCamServer();

    // Whether it listens and has the test stream's header.
    bool isReady() const { return port_ != 0 && !header_.isEmpty(); }
    quint16 port() const { return port_; }
    int connectionsElsewhere() const { return connectionsElsewhere_; }

  private:
    void Listen();
    void Serve(QTcpSocket* viewer);
    void SendRandomBytes(QTcpSocket* viewer);
    void RelayWithHugeFrames(QTcpSocket* viewer);

    const HostileCam kind_;
    std::unique_ptr<WebmTestStream> stream_;
    QByteArray header_;
    QThread thread_;
    // Lives in the thread, with the servers and their sockets below it.
    std::unique_ptr<QObject> serving_;
    QTcpServer* server_ = nullptr;
    QTcpServer* elsewhere_ = nullptr;
    std::atomic<quint16> port_ = 0;
    std::atomic<int> connectionsElsewhere_ = 0;
};
