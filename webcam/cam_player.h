#pragma once

#include <QHostAddress>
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
    // Starts fetching and playing the stream, connecting from the local address unless it is
    // null. A stream that cannot be opened, ends or breaks the player's bounds leaves the
    // player stopped and is reported through streamEnded.
    virtual void Play(const QUrl& stream, const QHostAddress& localAddress) = 0;
    virtual void Stop() = 0;
    virtual bool IsStopped() const = 0;
    // Plays or silences the sound from now on; a player made muted plays none at all.
    virtual void SetMuted(bool muted) = 0;

  signals:
    void frameReady(const QImage& frame);
    void streamEnded();
};

// Whether a camera's sound is played: the user's own camera is muted.
enum class CamSound { Played, Muted };

// Makes a player, or null when the machine lacks a part the player needs.
using CamPlayerMaker = std::function<std::unique_ptr<CamPlayer>(CamSound sound)>;
