/*
 * Open connects and sends the request once connected. Arriving bytes are first searched for the
 * answer's head; after an accepted head they stay in the socket until Read takes them. Failures
 * while open lead to ended, whereas Close called by the owner stays silent.
 */
#include "webcam/cam_stream_reader.h"

namespace {
const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");

QByteArray Request(const QUrl& stream) {
    return "GET " + stream.path(QUrl::FullyEncoded).toUtf8() +
           " HTTP/1.0\r\nHost: " + stream.authority(QUrl::FullyEncoded).toUtf8() +
           "\r\nAccept: */*\r\n\r\n";
}

// "HTTP/1.0 200 OK" or "HTTP/1.1 200 ...".
bool IsOkStatusLine(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    return words.size() >= 2 && words[0].startsWith("HTTP/1.") && words[1] == "200";
}
}  // namespace

CamStreamReader::CamStreamReader(QObject* parent) : QObject(parent) {
    socket_.setReadBufferSize(kBufferBytes);
    connect(&socket_, &QTcpSocket::readyRead, this, &CamStreamReader::OnReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &CamStreamReader::End);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &CamStreamReader::End);
}

void CamStreamReader::Open(const QUrl& stream, const QHostAddress& localAddress) {
    Close();
    open_ = true;
    if (!localAddress.isNull() && !socket_.bind(localAddress)) {
        open_ = false;
        // Queued, so the caller hears of the failed bind after Open has returned, not from inside
        // it.
        QMetaObject::invokeMethod(this, &CamStreamReader::ended, Qt::QueuedConnection);
        return;
    }
    connect(
        &socket_, &QTcpSocket::connected, this, [this, stream] { socket_.write(Request(stream)); },
        Qt::SingleShotConnection);
    socket_.connectToHost(stream.host(), quint16(stream.port()));
}

void CamStreamReader::Close() {
    // An attempt that did not connect still has its single-shot handler; left in place, it would
    // send the old request on the next connection.
    disconnect(&socket_, &QTcpSocket::connected, this, nullptr);
    // abort() can emit disconnected while open_ is still true, which would report a deliberate
    // close as an ended stream.
    const QSignalBlocker quiet(socket_);
    socket_.abort();
    open_ = false;
    headRead_ = false;
}

QByteArray CamStreamReader::Read(qint64 maxBytes) {
    return headRead_ ? socket_.read(maxBytes) : QByteArray();
}

void CamStreamReader::OnReadyRead() {
    if (!headRead_) {
        ReadAnswerHead();
    }
    // Stream bytes can arrive together with the head, so they are announced in the same call.
    if (headRead_ && socket_.bytesAvailable() > 0) {
        emit readable();
    }
}

// Reads up to the blank line that ends the answer's head, and no further.
void CamStreamReader::ReadAnswerHead() {
    // Peeking leaves a partial head in the socket, to be searched again from its start when more
    // arrives.
    const qsizetype end = socket_.peek(kMaxHeadBytes).indexOf(kEndOfHead);
    if (end < 0) {
        if (socket_.bytesAvailable() >= kMaxHeadBytes) {
            End();
        }
        return;
    }
    const QByteArray head = socket_.read(end + kEndOfHead.size());
    if (!IsOkStatusLine(head.left(head.indexOf("\r\n")))) {
        End();
        return;
    }
    headRead_ = true;
}

void CamStreamReader::End() {
    // One lost connection can raise both errorOccurred and disconnected; the second finds open_
    // false. Closing before the signal lets a receiver call Open again at once.
    if (!open_) {
        return;
    }
    Close();
    emit ended();
}
