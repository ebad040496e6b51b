#include "webcam/gst_cam_player.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "webcam/cam_frame_geometry.h"
#include "webcam/vp8_picture_size.h"

namespace {
// Pictures are scaled down, never up, to fit the largest cell before they are converted to
// 32-bit BGRx with square pixels, which QImage takes as RGB32.
QByteArray PictureBranch() {
    const QSize cell = CamCellRect(kOwnCamCell).size();
    return QStringLiteral(
               "queue ! vp8dec name=decoder ! videoscale ! videoconvert ! "
               "video/x-raw,format=BGRx,pixel-aspect-ratio=1/1,width=[1,%1],height=[1,%2] ! "
               "appsink name=frames max-buffers=2 drop=true sync=true")
        .arg(cell.width())
        .arg(cell.height())
        .toUtf8();
}
constexpr const char* kPlayedSoundBranch =
    "queue ! opusdec ! audioconvert ! audioresample ! volume name=volume ! autoaudiosink";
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

// The stream arrives as bytes of live WebM, so the demuxer needs no type finding.
GstElement* MakeSource() {
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    if (source) {
        GstCaps* caps = gst_caps_new_empty_simple("video/webm");
        g_object_set(source, "caps", caps, "format", GST_FORMAT_BYTES, "is-live", TRUE, "max-bytes",
                     guint64(GstCamPlayer::kQueuedBytes), nullptr);
        gst_caps_unref(caps);
    }
    return source;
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

bool IsOversizedPicture(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return false;
    }
    const std::optional<QSize> size = Vp8KeyFramePictureSize(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    return size && (size->width() > GstCamPlayer::kMaxPictureSide ||
                    size->height() > GstCamPlayer::kMaxPictureSide);
}

}  // namespace

std::unique_ptr<CamPlayer> GstCamPlayer::Create(CamSound sound) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        return nullptr;
    }
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* source = AddTo(pipeline, MakeSource());
    GstElement* demuxer = AddTo(pipeline, gst_element_factory_make("matroskademux", nullptr));
    GstElement* pictures = AddTo(pipeline, MakeBranch(PictureBranch().constData()));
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
    connect(&reader_, &CamStreamReader::readable, this, &GstCamPlayer::FeedDemuxer);
    connect(&reader_, &CamStreamReader::ended, this, &GstCamPlayer::EndStream);

    GstAppSrcCallbacks sourceCallbacks{};
    sourceCallbacks.need_data = [](GstAppSrc*, guint, gpointer self) {
        static_cast<GstCamPlayer*>(self)->OnSourceNeedsData();
    };
    gst_app_src_set_callbacks(GST_APP_SRC(source_), &sourceCallbacks, this, nullptr);

    g_signal_connect(demuxer, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<GstCamPlayer*>(self)->LinkStream(pad);
                     }),
                     this);

    GstElement* decoder = gst_bin_get_by_name(GST_BIN(pictures_), "decoder");
    GstPad* compressed = gst_element_get_static_pad(decoder, "sink");
    gst_pad_add_probe(
        compressed, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer self) {
            if (!IsOversizedPicture(GST_PAD_PROBE_INFO_BUFFER(info))) {
                return GST_PAD_PROBE_OK;
            }
            static_cast<GstCamPlayer*>(self)->EndStreamFromStreamingThread();
            return GST_PAD_PROBE_DROP;
        },
        this, nullptr);
    gst_object_unref(compressed);
    gst_object_unref(decoder);

    GstElement* frames = gst_bin_get_by_name(GST_BIN(pictures_), "frames");
    GstAppSinkCallbacks sinkCallbacks{};
    sinkCallbacks.new_sample = [](GstAppSink* sink, gpointer self) {
        static_cast<GstCamPlayer*>(self)->PublishFrame(GST_ELEMENT(sink));
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(frames), &sinkCallbacks, this, nullptr);
    gst_object_unref(frames);

    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer self) {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
                static_cast<GstCamPlayer*>(self)->EndStreamFromStreamingThread();
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

// Going to the null state waits for the streaming threads, so no callback outlives this.
GstCamPlayer::~GstCamPlayer() {
    reader_.Close();
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    gst_object_unref(sound_);
}

void GstCamPlayer::Play(const QUrl& stream, const QHostAddress& localAddress) {
    Stop();
    bytesWithoutPicture_ = 0;
    playing_ = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (playing_) {
        reader_.Open(stream, localAddress);
    }
}

// The null state drops what the source and the demuxer hold.
void GstCamPlayer::Stop() {
    reader_.Close();
    waitingForRoom_ = false;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    playing_ = false;
}

// Moves stream bytes from the reader into the source while the source has room; when it is
// full, the reader holds the rest until the source asks for more.
// Only the played sound branch has a volume to mute.
void GstCamPlayer::SetMuted(bool muted) {
    if (GstElement* volume = gst_bin_get_by_name(GST_BIN(sound_), "volume")) {
        g_object_set(volume, "mute", muted ? TRUE : FALSE, nullptr);
        gst_object_unref(volume);
    }
}

void GstCamPlayer::FeedDemuxer() {
    while (playing_) {
        const qint64 room =
            kQueuedBytes - qint64(gst_app_src_get_current_level_bytes(GST_APP_SRC(source_)));
        if (room <= 0) {
            waitingForRoom_ = true;
            if (gst_app_src_get_current_level_bytes(GST_APP_SRC(source_)) >=
                guint64(kQueuedBytes)) {
                return;
            }
            waitingForRoom_ = false;
            continue;
        }
        const QByteArray bytes = reader_.Read(room);
        if (bytes.isEmpty()) {
            return;
        }
        if ((bytesWithoutPicture_ += bytes.size()) > kMaxBytesWithoutPicture) {
            EndStream();
            return;
        }
        gst_app_src_push_buffer(GST_APP_SRC(source_),
                                gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size())));
    }
}

// Runs on a streaming thread when the source has run dry.
void GstCamPlayer::OnSourceNeedsData() {
    if (waitingForRoom_.exchange(false)) {
        QMetaObject::invokeMethod(this, &GstCamPlayer::FeedDemuxer, Qt::QueuedConnection);
    }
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

// Runs on a streaming thread: the picture, already scaled to fit a cell, is copied out of
// the buffer, minding its stride, and handed to the UI thread.
void GstCamPlayer::PublishFrame(GstElement* sink) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample) {
        return;
    }
    bytesWithoutPicture_ = 0;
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

void GstCamPlayer::EndStream() {
    if (!playing_) {
        return;
    }
    Stop();
    emit streamEnded();
}

// The pipeline may only be stopped from the UI thread.
void GstCamPlayer::EndStreamFromStreamingThread() {
    QMetaObject::invokeMethod(this, &GstCamPlayer::EndStream, Qt::QueuedConnection);
}
