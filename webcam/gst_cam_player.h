#pragma once

#include "webcam/cam_player.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

// The camera stream receiver on GStreamer: the HTTP source into the WebM demuxer, VP8
// pictures decoded into an application sink, Opus sound to the default audio output (or
// dropped when muted).
class GstCamPlayer : public CamPlayer {
  public:
    // Null when an element the receiver needs is not installed.
    static std::unique_ptr<CamPlayer> Create(CamSound sound);
    ~GstCamPlayer() override;

    void Play(const QUrl& stream) override;
    void Stop() override;
    bool IsStopped() const override { return !playing_; }

  private:
    GstCamPlayer(GstElement* pipeline, GstElement* source, GstElement* demuxer,
                 GstElement* pictures, GstElement* sound);
    void LinkStream(GstPad* pad);
    void PublishFrame(GstElement* sink);
    void StopAfterStreamEnded();

    GstElement* pipeline_;
    GstElement* source_;
    GstElement* pictures_;
    // Added to the pipeline when the stream brings sound.
    GstElement* sound_;
    bool playing_ = false;
};
