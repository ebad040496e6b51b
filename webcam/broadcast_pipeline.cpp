/*
 * Builds a GStreamer graph in which a picture branch and a sound branch meet in one WebM stream,
 * and runs it for one start after another. Build does its work at construction and collects
 * faults, and Play refuses a graph that has any. GStreamer reports on its own threads, so
 * OnBusMessage tags the news with run_ and queues it to OnPlaying or OnFailed, which drop news of
 * a start that is over. The viewer table is shared with the sink's thread under viewersLock_, and
 * sockets are closed in the sink's removal callback.
 */
#include "webcam/broadcast_pipeline.h"

#include <unistd.h>

#include "webcam/gstreamer_init.h"

namespace {
constexpr gint kSyncNextKeyframe = 1;
constexpr gint kRecoverAtKeyframe = 3;
// A viewer that falls 2 s behind restarts at the next keyframe; at 10 s behind it is dropped.
constexpr gint64 kViewerSoftLagNs = 2 * GST_SECOND;
constexpr gint64 kViewerHardLagNs = 10 * GST_SECOND;

// The converters ahead of this filter adapt any source to it. A profile of 320 by 240 at 15 frames
// gives width=320,height=240,framerate=15/1.
QString VideoCaps(const EncoderProfile& profile) {
    return QStringLiteral(
               "video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1,"
               "pixel-aspect-ratio=1/1")
        .arg(profile.width)
        .arg(profile.height)
        .arg(profile.framesPerSecond);
}

// Opus works at 48 kHz, so the rate is fixed and only the channel count comes from the profile.
QString AudioCaps(const EncoderProfile& profile) {
    return QStringLiteral("audio/x-raw,rate=48000,channels=%1").arg(profile.audioChannels);
}
}  // namespace

BroadcastPipeline::BroadcastPipeline(const BroadcastSources& sources, QObject* parent)
    : QObject(parent) {
    Build(sources);
}

BroadcastPipeline::~BroadcastPipeline() {
    if (pipeline_) {
        // An element must be in the null state before its last reference goes. This also ends the
        // streaming threads while the table and lock that their callbacks use still exist.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

void BroadcastPipeline::Build(const BroadcastSources& sources) {
    if (!InitGStreamer()) {
        NoteFault(BroadcastFault::Engine);
        return;
    }
    GstElement* pipeline = gst_pipeline_new("broadcast");
    // A new pipeline has a floating reference; sinking it makes this object the owner. The
    // elements added later belong to the pipeline, so their pointers are not released here.
    pipeline_ = pipeline ? GST_ELEMENT(gst_object_ref_sink(pipeline)) : nullptr;
    if (!pipeline_) {
        NoteFault(BroadcastFault::Pipeline);
        return;
    }
    // A failed step does not end the build: the rest is still tried, so that every fault is
    // collected in one go.
    GstElement* muxer = Make("webmmux", BroadcastFault::Muxer);
    GstElement* videoConvert = Make("videoconvert", BroadcastFault::VideoChain);
    GstElement* videoScale = Make("videoscale", BroadcastFault::VideoChain);
    GstElement* videoRate = Make("videorate", BroadcastFault::VideoChain);
    GstElement* videoCaps = MakeCaps(VideoCaps(sources.profile), BroadcastFault::VideoChain);
    GstElement* audioConvert = Make("audioconvert", BroadcastFault::AudioChain);
    GstElement* audioResample = Make("audioresample", BroadcastFault::AudioChain);
    GstElement* audioCaps = MakeCaps(AudioCaps(sources.profile), BroadcastFault::AudioChain);
    GstElement* vp8 = Make("vp8enc", BroadcastFault::Profile);
    GstElement* opus = Make("opusenc", BroadcastFault::Profile);
    videoSource_ = MakeSource(sources.videoInput, BroadcastFault::VideoInput);
    audioSource_ = MakeSource(sources.audioInput, BroadcastFault::AudioInput);
    sink_ = Make("multifdsink", BroadcastFault::Sink);
    if (muxer) {
        // The muxer must not go back to fill in sizes or an index, since a socket cannot be
        // rewound.
        g_object_set(muxer, "streamable", TRUE, nullptr);
    }
    if (vp8) {
        gst_util_set_object_arg(G_OBJECT(vp8), "end-usage", "cbr");
        // Tuned for live use: the shortest deadline and no frames held back for lookahead. The
        // keyframe distance equals the frame rate, so at 15 frames per second one comes at least
        // every 15 frames, or about each second, which bounds a new viewer's wait. The cast
        // matters because the variable argument list needs a 64-bit value for "deadline".
        g_object_set(vp8, "deadline", gint64(1), "cpu-used", 8, "target-bitrate",
                     sources.profile.videoBitsPerSecond, "keyframe-max-dist",
                     sources.profile.framesPerSecond, "lag-in-frames", 0, nullptr);
    }
    if (opus) {
        gst_util_set_object_arg(G_OBJECT(opus), "audio-type", "voice");
        g_object_set(opus, "bitrate", sources.profile.audioBitsPerSecond, nullptr);
    }
    ConfigureSink();
    Chain({videoSource_, videoConvert}, BroadcastFault::VideoInput);
    Chain({videoConvert, videoScale, videoRate, videoCaps}, BroadcastFault::VideoChain);
    Chain({videoCaps, vp8, muxer}, BroadcastFault::Profile);
    Chain({audioSource_, audioConvert}, BroadcastFault::AudioInput);
    Chain({audioConvert, audioResample, audioCaps}, BroadcastFault::AudioChain);
    Chain({audioCaps, opus, muxer}, BroadcastFault::Profile);
    Chain({muxer, sink_}, BroadcastFault::Sink);

    // Installed last, when the element pointers that FaultOf reads from other threads are set for
    // good.
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    gst_bus_set_sync_handler(bus, &BroadcastPipeline::OnBusMessage, this, nullptr);
    gst_object_unref(bus);
}

// Several elements share a fault, so each is kept once: without both videoscale and videorate,
// VideoChain is still listed a single time.
void BroadcastPipeline::NoteFault(BroadcastFault fault) {
    if (!buildFaults_.contains(fault)) {
        buildFaults_.append(fault);
    }
}

GstElement* BroadcastPipeline::Make(const char* factory, BroadcastFault fault) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element || !gst_bin_add(GST_BIN(pipeline_), element)) {
        NoteFault(fault);
        return nullptr;
    }
    return element;
}

GstElement* BroadcastPipeline::MakeSource(const QString& description, BroadcastFault fault) {
    GError* error = nullptr;
    // TRUE gives the bin outer pads for the unlinked pads inside, so that a whole description
    // links like one element.
    GstElement* source =
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    // The parser can return an element together with an error; that counts as a failure, and the
    // element is released here as no bin owns it yet.
    if (error) {
        g_error_free(error);
        if (source) {
            gst_object_unref(source);
        }
        source = nullptr;
    }
    if (!source || !gst_bin_add(GST_BIN(pipeline_), source)) {
        NoteFault(fault);
        return nullptr;
    }
    return source;
}

GstElement* BroadcastPipeline::MakeCaps(const QString& caps, BroadcastFault fault) {
    GstElement* filter = Make("capsfilter", fault);
    if (filter) {
        GstCaps* parsed = gst_caps_from_string(caps.toUtf8().constData());
        g_object_set(filter, "caps", parsed, nullptr);
        // The filter holds its own reference to the caps, so this one is given back.
        gst_caps_unref(parsed);
    }
    return filter;
}

// Links each element to the next; does nothing when one of them is missing, since its own
// fault is already noted.
void BroadcastPipeline::Chain(std::initializer_list<GstElement*> elements, BroadcastFault fault) {
    for (GstElement* element : elements) {
        if (!element) {
            return;
        }
    }
    // Stops one short of the end: four elements make three links.
    for (auto from = elements.begin(); from + 1 != elements.end(); ++from) {
        if (!gst_element_link(*from, *(from + 1))) {
            NoteFault(fault);
            return;
        }
    }
}

void BroadcastPipeline::ConfigureSink() {
    if (!sink_) {
        return;
    }
    // With the time format, both lag limits count nanoseconds. Passing the soft one applies the
    // recover policy; passing the hard one removes the viewer.
    g_object_set(sink_, "sync-method", kSyncNextKeyframe, "recover-policy", kRecoverAtKeyframe,
                 "unit-format", GST_FORMAT_TIME, "units-soft-max", kViewerSoftLagNs, "units-max",
                 kViewerHardLagNs, nullptr);
    // The sink leaves sockets open, and sends this signal once it no longer uses the descriptor,
    // so that it can be closed.
    g_signal_connect(sink_, "client-fd-removed", G_CALLBACK(&BroadcastPipeline::CloseRemovedViewer),
                     this);
}

void BroadcastPipeline::Play() {
    const int run = ++run_;
    starting_ = true;
    // Also keeps a null pipeline_ from the call below, since a build that ends without one always
    // notes a fault.
    if (!buildFaults_.isEmpty()) {
        OnFailed(run, StartFaultOfIncompletePipeline());
        return;
    }
    // If the bus error was queued first, as run 1 for example, its OnFailed moves run_ to 2 and
    // the fallback for run 1 is then dropped.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The bus has already queued the error that names the failing element; this
        // fallback only counts when it did not.
        QMetaObject::invokeMethod(
            this, [this, run] { OnFailed(run, BroadcastFault::Start); }, Qt::QueuedConnection);
    }
}

// A source that could not be made cannot be switched on; anything else missing stops the
// start itself.
BroadcastFault BroadcastPipeline::StartFaultOfIncompletePipeline() const {
    // When both inputs are missing, the picture is the one reported.
    if (buildFaults_.contains(BroadcastFault::VideoInput)) {
        return BroadcastFault::VideoSource;
    }
    if (buildFaults_.contains(BroadcastFault::AudioInput)) {
        return BroadcastFault::AudioSource;
    }
    return BroadcastFault::Start;
}

void BroadcastPipeline::Stop() {
    // News already queued carries the older number, so it can no longer report a start that was
    // called off.
    ++run_;
    starting_ = false;
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    }
}

EncoderRunState BroadcastPipeline::RunState() const {
    if (!pipeline_) {
        return EncoderRunState::Stopped;
    }
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    // A timeout of zero reads the state without waiting for a change to finish.
    gst_element_get_state(pipeline_, &current, &pending, 0);
    GST_OBJECT_LOCK(pipeline_);
    const GstState target = GST_STATE_TARGET(pipeline_);
    GST_OBJECT_UNLOCK(pipeline_);
    const bool settled = pending == GST_STATE_VOID_PENDING && current == target;
    if (target == GST_STATE_PLAYING) {
        // starting_ is cleared only when OnPlaying runs, so Running is not reported before the
        // playing news has been handled on this object's thread.
        return settled && !starting_ ? EncoderRunState::Running : EncoderRunState::Starting;
    }
    if (target == GST_STATE_PAUSED) {
        return settled ? EncoderRunState::Paused : EncoderRunState::Starting;
    }
    // The target is now null or ready. States are ordered null, ready, paused, playing, so
    // anything above ready is still on its way down.
    return current <= GST_STATE_READY ? EncoderRunState::Stopped : EncoderRunState::Stopping;
}

bool BroadcastPipeline::IsStreaming() const {
    return RunState() == EncoderRunState::Running;
}

int BroadcastPipeline::ViewerCount() const {
    gint count = 0;
    if (sink_) {
        g_object_get(sink_, "num-handles", &count, nullptr);
    }
    return count;
}

void BroadcastPipeline::AddViewer(int socketDescriptor, const QHostAddress& from) {
    {
        const QMutexLocker locked(&viewersLock_);
        // Entered before the sink gets the socket: the sink may drop it at once, and its entry
        // must be there for CloseRemovedViewer to take out.
        viewers_.insert(socketDescriptor, from);
    }
    g_signal_emit_by_name(sink_, "add", socketDescriptor);
}

void BroadcastPipeline::CutViewers(const std::function<bool(const QHostAddress&)>& picks) {
    QList<int> picked;
    {
        // picks runs under the lock, so it must not call back into the viewer methods that take
        // it. The removals wait until the lock is released, because CloseRemovedViewer takes it as
        // well.
        const QMutexLocker locked(&viewersLock_);
        for (auto viewer = viewers_.cbegin(); viewer != viewers_.cend(); ++viewer) {
            if (picks(viewer.value())) {
                picked.append(viewer.key());
            }
        }
    }
    // The sink calls CloseRemovedViewer for each; one it dropped meanwhile is not its own
    // any more, and it ignores it.
    for (int socketDescriptor : picked) {
        g_signal_emit_by_name(sink_, "remove", socketDescriptor);
    }
}

void BroadcastPipeline::CloseRemovedViewer(GstElement*, gint socketDescriptor, gpointer self) {
    auto* pipeline = static_cast<BroadcastPipeline*>(self);
    const QMutexLocker locked(&pipeline->viewersLock_);
    pipeline->viewers_.remove(socketDescriptor);
    ::close(socketDescriptor);
}

// Runs on whichever thread posts the message. OnFailed is queued and not called here, since
// bringing the pipeline down waits for the streaming threads and would hang on one of them.
GstBusSyncReply BroadcastPipeline::OnBusMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* pipeline = static_cast<BroadcastPipeline*>(self);
    const int run = pipeline->run_;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        // Worked out now, while the message and its source are at hand; the queued call carries
        // only the result.
        const BroadcastFault fault = pipeline->FaultOf(message);
        QMetaObject::invokeMethod(
            pipeline, [pipeline, run, fault] { pipeline->OnFailed(run, fault); },
            Qt::QueuedConnection);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
               GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline->pipeline_)) {
        GstState now = GST_STATE_VOID_PENDING;
        gst_message_parse_state_changed(message, nullptr, &now, nullptr);
        if (now == GST_STATE_PLAYING) {
            QMetaObject::invokeMethod(
                pipeline, [pipeline, run] { pipeline->OnPlaying(run); }, Qt::QueuedConnection);
        }
    }
    return GST_BUS_DROP;
}

BroadcastFault BroadcastPipeline::FaultOf(GstMessage* error) const {
    GstObject* origin = GST_MESSAGE_SRC(error);
    // The error usually comes from an element inside the source's bin, hence the search through
    // its ancestors.
    if (videoSource_ && (origin == GST_OBJECT(videoSource_) ||
                         gst_object_has_as_ancestor(origin, GST_OBJECT(videoSource_)))) {
        return BroadcastFault::VideoSource;
    }
    if (audioSource_ && (origin == GST_OBJECT(audioSource_) ||
                         gst_object_has_as_ancestor(origin, GST_OBJECT(audioSource_)))) {
        return BroadcastFault::AudioSource;
    }
    return BroadcastFault::Start;
}

void BroadcastPipeline::OnPlaying(int run) {
    // The pipeline can reach playing more than once in a run; starting_ lets only the first time
    // through.
    if (run != run_ || !starting_) {
        return;
    }
    starting_ = false;
    emit playing();
}

void BroadcastPipeline::OnFailed(int run, BroadcastFault fault) {
    if (run != run_) {
        return;
    }
    // One break often posts several errors; moving on the number makes this the only one reported.
    ++run_;
    starting_ = false;
    if (pipeline_) {
        // Down before the signal goes out, so that whoever receives it finds the pipeline stopped.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    }
    emit failed(fault);
}
