/*
 * Collects a request head from a non-blocking socket through the event loop, then reports the
 * outcome once through requestRead. Finish stops both the notifier and the timer before it emits,
 * so the receiver can answer with Send and then either take the socket with Release or end the
 * connection with Close. Close turns the same notifier over to Drain, and the destructor closes a
 * socket that was not released.
 */
#include "webcam/pending_viewer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Gives a null address when the peer can't be read, for instance because it has already
// disconnected. sockaddr_storage has room for both IPv4 and IPv6.
QHostAddress PeerOf(int socketDescriptor) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socketDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

// O_NONBLOCK belongs to the open socket, so it still holds for whoever takes the descriptor from
// Release. TCP_NODELAY sends small writes without waiting for earlier ones to be acknowledged.
void PrepareSocket(int socketDescriptor) {
    ::fcntl(socketDescriptor, F_SETFL, ::fcntl(socketDescriptor, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(socketDescriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}  // namespace

PendingViewer::PendingViewer(int socketDescriptor, int timeoutMs, QObject* parent)
    : QObject(parent),
      socket_(socketDescriptor),
      peer_(PeerOf(socketDescriptor)),
      notifier_(socketDescriptor, QSocketNotifier::Read) {
    PrepareSocket(socket_);
    connect(&notifier_, &QSocketNotifier::activated, this, &PendingViewer::OnReadable);
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] { Finish(RequestHead::Incomplete); });
    timeout_.start(timeoutMs);
}

PendingViewer::~PendingViewer() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void PendingViewer::OnReadable() {
    char buffer[1024];
    // Never 0 here: once the buffer is full, ReadRequestHead returns something other than
    // Incomplete and Finish stops the reading. A read of 0 bytes would look like a closed
    // connection.
    const qsizetype room = kMaxRequestHeadBytes - received_.size();
    const ssize_t count =
        ::recv(socket_, buffer, std::min<qsizetype>(room, sizeof buffer), MSG_DONTWAIT);
    // A wake-up without data, or an interrupted call, is no failure; the notifier fires again.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        Finish(RequestHead::Incomplete);
        return;
    }
    received_.append(buffer, count);
    const RequestHead head = ReadRequestHead(received_);
    if (head != RequestHead::Incomplete) {
        Finish(head);
    }
}

void PendingViewer::Finish(RequestHead head) {
    notifier_.setEnabled(false);
    timeout_.stop();
    emit requestRead(head);
}

// MSG_NOSIGNAL turns a write to a viewer that has gone into an error return instead of a SIGPIPE,
// which by default ends the process.
void PendingViewer::Send(const QByteArray& bytes) {
    ::send(socket_, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
}

void PendingViewer::Close() {
    // Matters when Close is called before the head is complete: the time-out would otherwise still
    // emit requestRead while draining.
    timeout_.stop();
    ::shutdown(socket_, SHUT_WR);
    // Without this, OnReadable would also take the drained bytes and parse them as part of the
    // head.
    disconnect(&notifier_, nullptr, this, nullptr);
    connect(&notifier_, &QSocketNotifier::activated, this, &PendingViewer::Drain);
    notifier_.setEnabled(true);
    QTimer::singleShot(kDrainMs, this, &QObject::deleteLater);
}

void PendingViewer::Drain() {
    char buffer[4096];
    const ssize_t count = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    // A failed read returns -1, which must not lower the total. Sixteen full reads of 4096 bytes
    // reach the limit of 65536.
    drained_ += std::max<qsizetype>(count, 0);
    if (count <= 0 || drained_ >= kMaxDrainedBytes) {
        notifier_.setEnabled(false);
        deleteLater();
    }
}

int PendingViewer::Release() {
    notifier_.setEnabled(false);
    // The -1 tells the destructor that there is no socket left to close.
    return std::exchange(socket_, -1);
}
