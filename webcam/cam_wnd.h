#pragma once

#include <QHostAddress>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "webcam/cam_player.h"

class CamRepaintPacer;

// One camera window in the camera column: plays a member's stream and paints its pictures
// fitted to the window. While the window lives, a stream that ends, or brings no picture for
// kStallMs, is asked for again, first after kFirstRetryMs and then after twice the last
// wait, at most kMaxRetryMs; a picture resets the wait. Meanwhile the last picture is shown
// dimmed, with a "No picture" mark, as it is no longer live. The owner's name runs along
// the bottom.
class CCamWnd : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 4000;
    static constexpr int kStallMs = 5000;

    CCamWnd(std::unique_ptr<CamPlayer> player, CamRepaintPacer& pacer, QWidget* column);

    // Sets the camera stream address ("mms://host:7070") and starts playing it from the
    // host's HTTP stream on the given port, connecting from the local address unless it is
    // empty. An address of another form plays nothing.
    void PlayStream(const QString& streamAddress, quint16 port, const QString& localAddress);
    bool IsStopped() const;
    // Stops the player and asks for the stream no more.
    void Stop();

    // Plays or silences this camera's sound.
    void SetSoundMuted(bool muted) { player_->SetMuted(muted); }

    // Takes the remote position and fills its cell.
    void PlaceInCell(int cell);

    QString fileName() const { return fileName_; }
    int slot() const { return slot_; }
    QRect cellRect() const { return geometry(); }
    QString owner() const { return owner_; }
    void setOwner(const QString& owner) { owner_ = owner; }
    // The last picture the player delivered; null before the first.
    QImage frame() const { return frame_; }
    // Whether pictures arrive: from a picture until the stream ends or stalls.
    bool isLive() const { return live_; }

  signals:
    // A right click on the window asks for its sound menu at the given screen position.
    void soundMenuRequested(const QPoint& globalPosition);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void StartPlayer();
    void ShowFrame(const QImage& frame);
    void OnStreamEnded();
    void OnStalled();
    void PaintFrame(QPainter& painter);
    void PaintNoPictureMark(QPainter& painter);

    std::unique_ptr<CamPlayer> player_;
    CamRepaintPacer& pacer_;
    QString fileName_;
    QUrl stream_;
    QHostAddress localAddress_;
    int slot_ = 0;
    QString owner_;
    QImage frame_;
    bool live_ = false;
    int nextRetryMs_ = kFirstRetryMs;
    QTimer retry_;
    QTimer stall_;
};
