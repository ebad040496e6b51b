#pragma once

#include <gst/gst.h>

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <atomic>

#include "session/ui_ports.h"
#include "webcam/broadcast_fault.h"
#include "webcam/encoder_profiles.h"
#include "webcam/viewer_sink.h"

// What the broadcast captures and how it encodes it.
struct BroadcastSources {
    // Source descriptions as gst-launch takes them ("v4l2src device=/dev/video1").
    QString videoInput;
    QString audioInput;
    EncoderProfile profile;
};

// The GStreamer pipeline of the broadcast: both sources, VP8 and Opus, streamable WebM, and
// a multifdsink that writes the stream to every viewer's socket, each starting at a
// keyframe. Bus messages come from streaming threads; they reach this object as queued
// calls on its own thread.
class BroadcastPipeline : public QObject, public ViewerSink {
    Q_OBJECT
  public:
    explicit BroadcastPipeline(const BroadcastSources& sources, QObject* parent = nullptr);
    ~BroadcastPipeline() override;

    // The steps that failed while building, in order. A pipeline with any of them never plays.
    const QList<BroadcastFault>& buildFaults() const { return buildFaults_; }

    // Asks the pipeline to play; playing() or failed() follows.
    void Play();
    // Brings the pipeline down at once and forgets a start in progress.
    void Stop();
    EncoderRunState RunState() const;

    bool IsStreaming() const override;
    int ViewerCount() const override;
    void AddViewer(int socketDescriptor, const QHostAddress& from) override;
    void CutViewers(const std::function<bool(const QHostAddress&)>& picks) override;

  signals:
    void playing();
    // The start failed, or the running broadcast broke; the pipeline is down again.
    void failed(BroadcastFault fault);

  private:
    void Build(const BroadcastSources& sources);
    void NoteFault(BroadcastFault fault);
    GstElement* Make(const char* factory, BroadcastFault fault);
    GstElement* MakeSource(const QString& description, BroadcastFault fault);
    GstElement* MakeCaps(const QString& caps, BroadcastFault fault);
    void Chain(std::initializer_list<GstElement*> elements, BroadcastFault fault);
    void ConfigureSink();
    static void CloseRemovedViewer(GstElement* sink, gint socketDescriptor, gpointer self);
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    BroadcastFault FaultOf(GstMessage* error) const;
    BroadcastFault StartFaultOfIncompletePipeline() const;
    void OnPlaying(int run);
    void OnFailed(int run, BroadcastFault fault);

    GstElement* pipeline_ = nullptr;
    GstElement* videoSource_ = nullptr;
    GstElement* audioSource_ = nullptr;
    GstElement* sink_ = nullptr;
    QList<BroadcastFault> buildFaults_;
    // Counts the starts; bus news of an earlier start is stale.
    std::atomic<int> run_ = 0;
    bool starting_ = false;
    // The sink's viewers by socket. The sink drops viewers on its streaming thread; a socket
    // leaves this table as it is closed, under the lock, so that its number is not yet
    // reused while it is in the table.
    QMutex viewersLock_;
    QHash<int, QHostAddress> viewers_;
};
