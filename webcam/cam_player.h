#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

// Plays one camera stream: fetches it, decodes it on its own threads and hands each decoded
// picture to the UI thread through frameReady.
class CamPlayer : public QObject {
    Q_OBJECT
  public:
    // Starts fetching and playing the stream. A stream that cannot be opened or ends leaves
    // the player stopped and shows nothing.
    virtual void Play(const QUrl& stream) = 0;
    virtual void Stop() = 0;
    virtual bool IsStopped() const = 0;

  signals:
    void frameReady(const QImage& frame);
};

// Whether a camera's sound is played: the user's own camera is muted.
enum class CamSound { Played, Muted };

// Makes a player, or null when the machine lacks a part the player needs.
using CamPlayerMaker = std::function<std::unique_ptr<CamPlayer>(CamSound sound)>;
