#pragma once

#include <QHash>
#include <QStringList>
#include <memory>

#include "webcam/cam_player.h"

// Every player the grid made, by the stream it was given; "muted" marks the own camera's.
struct CamPlayerLog {
    QStringList played;
    // Whether each stream's sound was last silenced.
    QHash<QString, bool> muted;
    int stops = 0;
    bool failCreate = false;
};

// A player that plays nothing and records what it was asked.
class RecordingCamPlayer : public CamPlayer {
  public:
    RecordingCamPlayer(CamPlayerLog& log, CamSound sound) : log_(log), sound_(sound) {}

    void Play(const QUrl& stream, const QHostAddress&) override {
        log_.played << stream.toString() + (sound_ == CamSound::Muted ? " muted" : "");
        stream_ = stream.toString();
        RecordSound();
        stopped_ = false;
    }
    void Stop() override {
        ++log_.stops;
        stopped_ = true;
    }
    bool IsStopped() const override { return stopped_; }
    void SetMuted(bool muted) override {
        mutedByUser_ = muted;
        RecordSound();
    }

  private:
    void RecordSound() {
        if (!stream_.isEmpty()) {
            log_.muted[stream_] = sound_ == CamSound::Muted || mutedByUser_;
        }
    }

    CamPlayerLog& log_;
    CamSound sound_;
    bool stopped_ = true;
    QString stream_;
    bool mutedByUser_ = false;
};

inline CamPlayerMaker RecordingPlayers(CamPlayerLog& log) {
    return [&log](CamSound sound) -> std::unique_ptr<CamPlayer> {
        if (log.failCreate) {
            return nullptr;
        }
        return std::make_unique<RecordingCamPlayer>(log, sound);
    };
}
