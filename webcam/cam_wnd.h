#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "webcam/cam_player.h"

class CamRepaintPacer;

// One camera window in the camera column: plays a member's stream and paints its pictures
// fitted to the window.
class CCamWnd : public QWidget {
    Q_OBJECT
  public:
    CCamWnd(std::unique_ptr<CamPlayer> player, CamRepaintPacer& pacer, QWidget* column);

    // Sets the camera stream address ("mms://host:7070") and starts playing it from the
    // host's HTTP stream on the given port. An address of another form plays nothing.
    void PlayStream(const QString& streamAddress, quint16 port);
    bool IsStopped() const;
    void Stop();

    // Takes the remote position and fills its cell.
    void PlaceInCell(int cell);

    QString fileName() const { return fileName_; }
    int slot() const { return slot_; }
    QRect cellRect() const { return geometry(); }
    QString owner() const { return owner_; }
    void setOwner(const QString& owner) { owner_ = owner; }
    // The last picture the player delivered; null before the first.
    QImage frame() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void ShowFrame(const QImage& frame);

    std::unique_ptr<CamPlayer> player_;
    CamRepaintPacer& pacer_;
    QString fileName_;
    int slot_ = 0;
    QString owner_;
    QImage frame_;
};
