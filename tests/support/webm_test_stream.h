#pragma once

#include <QString>
#include <QTcpServer>
#include <vector>

typedef struct _GstElement GstElement;

// A camera stream for tests and benchmarks: test sources encoded to VP8 and Opus in
// streamable WebM, served over HTTP on 127.0.0.1 and a free port to every client that asks.
class WebmTestStream : public QObject {
    Q_OBJECT
  public:
    // The sources are pipeline descriptions ending in raw video and raw audio.
    explicit WebmTestStream(
        const QString& videoSource = QStringLiteral("videotestsrc is-live=true pattern=ball"),
        const QString& audioSource = QStringLiteral("audiotestsrc is-live=true"));
    ~WebmTestStream() override;

    // Whether the pipeline runs and the port listens.
    bool isServing() const { return pipeline_ && server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // An element of the sources by its name, or null; the caller unrefs it.
    GstElement* element(const char* name) const;
    // While refusing, every request is answered "503 Service Unavailable", as a broadcast
    // that has not started yet answers.
    void SetRefusing(bool refusing) { refusing_ = refusing; }
    // Ends the stream of every viewer, as a broadcast that stops does.
    void DropViewers();
    // While held, the stream sends nothing and its viewers stay connected, as over a network
    // that stalls.
    void SetHeld(bool held);
    // The address each request came from, in order.
    QList<QHostAddress> requesters() const { return requesters_; }

  private:
    void OnNewConnection();

    QTcpServer server_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    std::vector<int> viewers_;
    bool refusing_ = false;
    QList<QHostAddress> requesters_;
};
