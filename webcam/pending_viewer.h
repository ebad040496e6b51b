#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "webcam/request_head.h"

// A viewer's socket while its request head arrives. Owns the socket until it is released;
// reads without blocking, so a slow or silent viewer holds up no one else.
class PendingViewer : public QObject {
    Q_OBJECT
  public:
    PendingViewer(int socketDescriptor, int timeoutMs, QObject* parent = nullptr);
    ~PendingViewer() override;

    QHostAddress peerAddress() const { return peer_; }
    // Writes a whole short answer; the socket is fresh, so it fits the send buffer.
    void Send(const QByteArray& bytes);
    // Gives up the socket: this object no longer closes it.
    int Release();
    // Ends the connection without a reset, which would make the viewer drop an answer it has
    // not read yet: shuts the sending side, reads and drops what the viewer still sends, and
    // once the viewer has closed (or after kDrainMs or kMaxDrainedBytes) closes the socket
    // and deletes this object.
    void Close();

    static constexpr int kDrainMs = 2000;
    static constexpr qsizetype kMaxDrainedBytes = 64 * 1024;

  signals:
    // The head is complete, too long or malformed; Incomplete when the viewer went silent
    // past the time-out or closed first.
    void requestRead(RequestHead head);

  private:
    void OnReadable();
    void Finish(RequestHead head);
    void Drain();

    int socket_;
    QHostAddress peer_;
    QByteArray received_;
    qsizetype drained_ = 0;
    QSocketNotifier notifier_;
    QTimer timeout_;
};
