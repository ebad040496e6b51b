/*
 * Walks a host list with a single socket, driven by signals. A connect ends the walk with
 * finished(true); an error or the timer leads through OnAttemptFailed to the next host, until the
 * list is used up and finished(false) is emitted. The attempting_ flag lets each attempt be
 * settled once, whichever signal comes first.
 */
#include "signup/host_list_connector.h"

HostListConnector::HostListConnector(QTcpSocket& socket, QStringList hosts, quint16 port,
                                     int timeoutMs, QObject* parent)
    : QObject(parent), socket_(socket), hosts_(std::move(hosts)), port_(port) {
    attemptTimer_.setSingleShot(true);
    attemptTimer_.setInterval(timeoutMs);
    connect(&attemptTimer_, &QTimer::timeout, this, &HostListConnector::OnAttemptFailed);
    connect(&socket_, &QTcpSocket::connected, this, &HostListConnector::OnConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &HostListConnector::OnAttemptFailed);
}

void HostListConnector::Start() {
    TryNextHost();
}

void HostListConnector::TryNextHost() {
    // An empty list ends here inside Start, so handlers must be connected before Start is called.
    if (nextHost_ >= hosts_.size()) {
        emit finished(false);
        return;
    }
    attempting_ = true;
    attemptTimer_.start();
    socket_.connectToHost(hosts_[nextHost_++], port_);
}

void HostListConnector::OnConnected() {
    if (!attempting_) {
        return;
    }
    attempting_ = false;
    attemptTimer_.stop();
    emit finished(true);
}

// The report and the next attempt run from the event loop, outside the socket's own signal.
void HostListConnector::OnAttemptFailed() {
    if (!attempting_) {
        return;
    }
    // Cleared before abort(), so that a signal raised by the abort is ignored.
    attempting_ = false;
    attemptTimer_.stop();
    socket_.abort();
    const QString host = hosts_[nextHost_ - 1];
    QTimer::singleShot(0, this, [this, host] {
        emit hostFailed(host);
        TryNextHost();
    });
}
