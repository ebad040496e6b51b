#include "tests/hostile/hostile_cam_server.h"

#include <QRandomGenerator>
#include <QTest>

#include "tests/support/webm_test_stream.h"

namespace {
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
const QByteArray kStreamAnswer = "HTTP/1.0 200 OK\r\nContent-Type: video/webm\r\n\r\n";
const QByteArray kEndOfHead = "\r\n\r\n";
// The first element of a WebM cluster; everything before it is the stream header.
const QByteArray kClusterId = QByteArray::fromHex("1f43b675");
// The segment that follows the EBML header, the first element of the stream header.
const QByteArray kSegmentId = QByteArray::fromHex("18538067");
// Random bytes that start with an element ID longer than EBML allows: a demuxer that waits
// for the rest of such an element keeps every byte that follows.
const QByteArray kOverlongId = QByteArray::fromHex("07");
// Random bytes are written while less than this much waits to be sent.
constexpr qint64 kRandomBacklog = 256 << 10;
constexpr int kChunkBytes = 64 << 10;
constexpr int kHeaderWaitMs = 10000;

// The stream's body from its HTTP answer onwards, until the body holds `until`.
QByteArray ReadStream(quint16 port, const QByteArray& until) {
    QTcpSocket socket;
    socket.connectToHost(kLoopback, port);
    socket.write("GET / HTTP/1.0\r\n\r\n");
    QByteArray received;
    QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            const qsizetype body = received.indexOf(kEndOfHead);
            return body >= 0 && received.indexOf(until, body) >= 0;
        },
        kHeaderWaitMs);
    return received.mid(received.indexOf(kEndOfHead) + kEndOfHead.size());
}

// Makes every VP8 key frame header in the bytes declare a 16383x16383 picture: after the
// 3-byte frame tag with its lowest bit clear and the start code come width and height.
void DeclareHugePictures(QByteArray& bytes) {
    static const QByteArray startCode = QByteArray::fromHex("9d012a");
    for (qsizetype at = bytes.indexOf(startCode, 3); at >= 0 && at + 7 <= bytes.size();
         at = bytes.indexOf(startCode, at + 1)) {
        if ((bytes[at - 3] & 1) == 0) {
            bytes.replace(at + 3, 4, QByteArray::fromHex("ff3fff3f"));
        }
    }
}
}  // namespace

HostileCamServer::HostileCamServer(HostileCam kind)
    : kind_(kind), stream_(std::make_unique<WebmTestStream>()) {
    if (!stream_->isServing()) {
        return;
    }
    const QByteArray start = ReadStream(stream_->port(), kClusterId);
    header_ = start.left(start.indexOf(kClusterId));
    serving_ = std::make_unique<QObject>();
    serving_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        serving_.get(), [this] { Listen(); }, Qt::BlockingQueuedConnection);
}

// The servers and their sockets go with the serving object, in its thread.
HostileCamServer::~HostileCamServer() {
    if (serving_) {
        QMetaObject::invokeMethod(
            serving_.get(), [this] { serving_.reset(); }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

// Runs in the serving thread.
void HostileCamServer::Listen() {
    server_ = new QTcpServer(serving_.get());
    elsewhere_ = new QTcpServer(serving_.get());
    QObject::connect(server_, &QTcpServer::newConnection, serving_.get(), [this] {
        while (QTcpSocket* viewer = server_->nextPendingConnection()) {
            QObject::connect(viewer, &QTcpSocket::disconnected, viewer, &QObject::deleteLater);
            QObject::connect(viewer, &QTcpSocket::readyRead, viewer, [this, viewer] {
                if (viewer->peek(8192).contains(kEndOfHead)) {
                    viewer->readAll();
                    Serve(viewer);
                }
            });
        }
    });
    QObject::connect(elsewhere_, &QTcpServer::newConnection, serving_.get(), [this] {
        while (QTcpSocket* connection = elsewhere_->nextPendingConnection()) {
            ++connectionsElsewhere_;
            connection->deleteLater();
        }
    });
    elsewhere_->listen(kLoopback);
    if (server_->listen(kLoopback)) {
        port_ = server_->serverPort();
    }
}

void HostileCamServer::Serve(QTcpSocket* viewer) {
    switch (kind_) {
        case HostileCam::RandomBytesAfterHeader:
            viewer->write(kStreamAnswer + header_.left(header_.indexOf(kSegmentId)) + kOverlongId);
            QObject::connect(viewer, &QTcpSocket::bytesWritten, viewer,
                             [this, viewer] { SendRandomBytes(viewer); });
            SendRandomBytes(viewer);
            break;
        case HostileCam::HugeFrames:
            RelayWithHugeFrames(viewer);
            break;
        case HostileCam::RedirectElsewhere:
            viewer->write("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" +
                          QByteArray::number(elsewhere_->serverPort()) + "/\r\n\r\n");
            viewer->disconnectFromHost();
            break;
        case HostileCam::StallAfterHeader:
            viewer->write(kStreamAnswer + header_);
            break;
    }
}

void HostileCamServer::SendRandomBytes(QTcpSocket* viewer) {
    while (viewer->bytesToWrite() < kRandomBacklog) {
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                              kChunkBytes / sizeof(quint32));
        viewer->write(chunk);
    }
}

// Passes the test stream on, its key frames rewritten; the last bytes wait for the next
// read, so that a key frame header cut between two reads is rewritten whole.
void HostileCamServer::RelayWithHugeFrames(QTcpSocket* viewer) {
    constexpr qsizetype kHeaderSpan = 10;
    struct Relay {
        QByteArray pending;
        bool answered = false;
    };
    auto relay = std::make_shared<Relay>();
    auto* source = new QTcpSocket(viewer);
    QObject::connect(source, &QTcpSocket::readyRead, viewer, [source, viewer, relay] {
        relay->pending += source->readAll();
        if (!relay->answered) {
            const qsizetype body = relay->pending.indexOf(kEndOfHead);
            if (body < 0) {
                return;
            }
            relay->pending.remove(0, body + kEndOfHead.size());
            viewer->write(kStreamAnswer);
            relay->answered = true;
        }
        DeclareHugePictures(relay->pending);
        const qsizetype ready = std::max<qsizetype>(0, relay->pending.size() - kHeaderSpan);
        viewer->write(relay->pending.left(ready));
        relay->pending.remove(0, ready);
    });
    QObject::connect(source, &QTcpSocket::disconnected, viewer, &QTcpSocket::disconnectFromHost);
    source->connectToHost(kLoopback, stream_->port());
    source->write("GET / HTTP/1.0\r\n\r\n");
}
