#pragma once

#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

// Connects a socket to the first host of a list that accepts, trying one host at a time
// without blocking: each attempt ends on connect, on error or when its time-out runs out.
class HostListConnector : public QObject {
    Q_OBJECT
  public:
    HostListConnector(QTcpSocket& socket, QStringList hosts, quint16 port, int timeoutMs,
                      QObject* parent = nullptr);

    void Start();

  signals:
    // A host could not be reached; the next one is tried once the handlers have returned.
    void hostFailed(const QString& host);
    // The list has ended: connected to a host, or every host failed.
    void finished(bool connected);

  private:
    void TryNextHost();
    void OnConnected();
    void OnAttemptFailed();

    QTcpSocket& socket_;
    QStringList hosts_;
    qsizetype nextHost_ = 0;
    quint16 port_;
    QTimer attemptTimer_;
    bool attempting_ = false;
};
