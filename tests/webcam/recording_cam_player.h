#pragma once

#include <QStringList>
#include <memory>

#include "webcam/cam_player.h"

// Every player the grid made, by the stream it was given; "muted" marks the own camera's.
struct CamPlayerLog {
    QStringList played;
    int stops = 0;
    bool failCreate = false;
};

// A player that plays nothing and records what it was asked.
class RecordingCamPlayer : public CamPlayer {
  public:
    RecordingCamPlayer(CamPlayerLog& log, CamSound sound) : log_(log), sound_(sound) {}

    void Play(const QUrl& stream, const QHostAddress&) override {
        log_.played << stream.toString() + (sound_ == CamSound::Muted ? " muted" : "");
        stopped_ = false;
    }
    void Stop() override {
        ++log_.stops;
        stopped_ = true;
    }
    bool IsStopped() const override { return stopped_; }

  private:
    CamPlayerLog& log_;
    CamSound sound_;
    bool stopped_ = true;
};

inline CamPlayerMaker RecordingPlayers(CamPlayerLog& log) {
    return [&log](CamSound sound) -> std::unique_ptr<CamPlayer> {
        if (log.failCreate) {
            return nullptr;
        }
        return std::make_unique<RecordingCamPlayer>(log, sound);
    };
}
