#pragma once

#include <atomic>

#include "webcam/cam_player.h"
#include "webcam/cam_stream_reader.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

// The camera stream receiver on GStreamer: our own HTTP reader feeds the WebM demuxer
// through an application source, VP8 pictures are decoded, scaled down to fit a cell and
// handed over from an application sink, Opus sound goes to the default audio output (or is
// dropped when muted). What a sender can make it hold is bounded: at most kQueuedBytes wait
// before the demuxer, a stream that brings kMaxBytesWithoutPicture without a decoded
// picture is ended, and so is one whose pictures are larger than kMaxPictureSide.
class GstCamPlayer : public CamPlayer {
  public:
    static constexpr qint64 kQueuedBytes = 256 << 10;
    static constexpr qint64 kMaxBytesWithoutPicture = 4 << 20;
    static constexpr int kMaxPictureSide = 1280;

    // Null when an element the receiver needs is not installed.
    static std::unique_ptr<CamPlayer> Create(CamSound sound);
    ~GstCamPlayer() override;

    void Play(const QUrl& stream, const QHostAddress& localAddress) override;
    void Stop() override;
    bool IsStopped() const override { return !playing_; }
    void SetMuted(bool muted) override;

  private:
    GstCamPlayer(GstElement* pipeline, GstElement* source, GstElement* demuxer,
                 GstElement* pictures, GstElement* sound);
    void FeedDemuxer();
    void OnSourceNeedsData();
    void LinkStream(GstPad* pad);
    void PublishFrame(GstElement* sink);
    void EndStream();
    void EndStreamFromStreamingThread();

    GstElement* pipeline_;
    GstElement* source_;
    GstElement* pictures_;
    // Added to the pipeline when the stream brings sound.
    GstElement* sound_;
    CamStreamReader reader_;
    bool playing_ = false;
    // Stream bytes handed to the demuxer since the last decoded picture.
    std::atomic<qint64> bytesWithoutPicture_ = 0;
    // Set while the source is full and the reader waits for it to ask for more.
    std::atomic<bool> waitingForRoom_ = false;
};
