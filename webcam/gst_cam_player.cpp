#include "webcam/gst_cam_player.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace {
// Pictures arrive as 32-bit BGRx with square pixels, which QImage takes as RGB32.
constexpr const char* kPictureBranch =
    "queue ! vp8dec ! videoconvert ! videoscale ! "
    "video/x-raw,format=BGRx,pixel-aspect-ratio=1/1 ! "
    "appsink name=frames max-buffers=2 drop=true sync=true";
constexpr const char* kPlayedSoundBranch =
    "queue ! opusdec ! audioconvert ! audioresample ! autoaudiosink";
constexpr const char* kMutedSoundBranch = "queue ! fakesink sync=false";

// A bin from a description, with a ghost pad for its free sink pad; null when an element
// of it is not installed.
GstElement* MakeBranch(const char* description) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
    if (error) {
        g_error_free(error);
        if (bin) {
            gst_object_unref(bin);
        }
        return nullptr;
    }
    return bin;
}

// Adds an element to the bin, where the bin then owns it; passes null through.
GstElement* AddTo(GstElement* bin, GstElement* element) {
    if (element) {
        gst_bin_add(GST_BIN(bin), element);
    }
    return element;
}

bool IsOfKind(GstPad* pad, const char* mediaType) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const bool matches =
        !gst_caps_is_empty(caps) &&
        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), mediaType);
    gst_caps_unref(caps);
    return matches;
}

void LinkToBranch(GstPad* pad, GstElement* branch) {
    GstPad* sink = gst_element_get_static_pad(branch, "sink");
    if (!gst_pad_is_linked(sink)) {
        gst_pad_link(pad, sink);
    }
    gst_object_unref(sink);
}

}  // namespace

std::unique_ptr<CamPlayer> GstCamPlayer::Create(CamSound sound) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        return nullptr;
    }
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* source = AddTo(pipeline, gst_element_factory_make("souphttpsrc", nullptr));
    GstElement* demuxer = AddTo(pipeline, gst_element_factory_make("matroskademux", nullptr));
    GstElement* pictures = AddTo(pipeline, MakeBranch(kPictureBranch));
    GstElement* soundBranch =
        MakeBranch(sound == CamSound::Played ? kPlayedSoundBranch : kMutedSoundBranch);
    if (!source || !demuxer || !pictures || !soundBranch || !gst_element_link(source, demuxer)) {
        gst_object_unref(pipeline);
        if (soundBranch) {
            gst_object_unref(soundBranch);
        }
        return nullptr;
    }
    return std::unique_ptr<CamPlayer>(new GstCamPlayer(
        pipeline, source, demuxer, pictures, GST_ELEMENT(gst_object_ref_sink(soundBranch))));
}

GstCamPlayer::GstCamPlayer(GstElement* pipeline, GstElement* source, GstElement* demuxer,
                           GstElement* pictures, GstElement* sound)
    : pipeline_(pipeline), source_(source), pictures_(pictures), sound_(sound) {
    g_signal_connect(demuxer, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<GstCamPlayer*>(self)->LinkStream(pad);
                     }),
                     this);

    GstElement* frames = gst_bin_get_by_name(GST_BIN(pictures_), "frames");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
        static_cast<GstCamPlayer*>(self)->PublishFrame(GST_ELEMENT(sink));
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, this, nullptr);
    gst_object_unref(frames);

    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer self) {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
                static_cast<GstCamPlayer*>(self)->StopAfterStreamEnded();
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

// Going to the null state waits for the streaming threads, so no callback outlives this.
GstCamPlayer::~GstCamPlayer() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    gst_object_unref(sound_);
}

void GstCamPlayer::Play(const QUrl& stream) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    g_object_set(source_, "location", stream.toString().toUtf8().constData(), nullptr);
    playing_ = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void GstCamPlayer::Stop() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    playing_ = false;
}

// Runs on a streaming thread as the demuxer finds each stream of the broadcast.
void GstCamPlayer::LinkStream(GstPad* pad) {
    if (IsOfKind(pad, "video/")) {
        LinkToBranch(pad, pictures_);
    } else if (IsOfKind(pad, "audio/")) {
        if (!GST_ELEMENT_PARENT(sound_)) {
            gst_bin_add(GST_BIN(pipeline_), sound_);
        }
        LinkToBranch(pad, sound_);
        gst_element_sync_state_with_parent(sound_);
    }
}

// Runs on a streaming thread: the picture is copied out of the buffer, minding its stride,
// and handed to the UI thread.
void GstCamPlayer::PublishFrame(GstElement* sink) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample) {
        return;
    }
    GstVideoInfo info;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        const QImage picture(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                             GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                             GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
        QImage copy = picture.copy();
        gst_video_frame_unmap(&frame);
        QMetaObject::invokeMethod(
            this, [this, copy] { emit frameReady(copy); }, Qt::QueuedConnection);
    }
    gst_sample_unref(sample);
}

// Runs on a streaming thread; the pipeline may only be stopped from the UI thread.
void GstCamPlayer::StopAfterStreamEnded() {
    QMetaObject::invokeMethod(
        this, [this] { Stop(); }, Qt::QueuedConnection);
}
