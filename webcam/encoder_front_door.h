#pragma once

#include <QTcpServer>

#include "webcam/request_head.h"

class PendingViewer;
class ViewerGate;
class ViewerSink;

// The broadcast's HTTP front door. Each viewer sends a GET or HEAD request head of at most
// 8 KiB within 5 s; an admitted GET is answered with the stream's headers and its socket is
// handed to the sink, which streams to it. Refused viewers get an error status and nothing
// of the stream. A viewer whose address the gate stops admitting is cut at once.
class EncoderFrontDoor : public QTcpServer {
    Q_OBJECT
  public:
    static constexpr int kMaxViewers = 16;
    static constexpr int kRequestTimeoutMs = 5000;

    EncoderFrontDoor(const ViewerGate& gate, ViewerSink& sink, QObject* parent = nullptr);

    // Listens on the address (every address when empty) and port; false when it cannot.
    bool Open(const QString& localAddress, quint16 port);

  protected:
    void incomingConnection(qintptr socketDescriptor) override;

  private:
    // Answers the viewer, then hands its socket to the sink or closes it.
    void Answer(PendingViewer& viewer, RequestHead head);
    void CutViewersNoLongerAdmitted();
    // The status and headers the viewer gets: the stream's, or a refusal.
    QByteArray AnswerTo(const PendingViewer& viewer, RequestHead head) const;

    const ViewerGate& gate_;
    ViewerSink& sink_;
};
