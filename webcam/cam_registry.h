#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "session/ui_ports.h"
#include "webcam/cam_frame_geometry.h"
#include "webcam/cam_player.h"
#include "webcam/cam_repaint_pacer.h"
#include "webcam/cam_sound_choices.h"

class BoxService;
class CCamWnd;
class QPoint;
class QWidget;
class Settings;

// The camera windows of the camera column: the user's own camera in cell 0 and up to five
// remote cameras in positions 1 to 5, filled from 1 upwards without gaps. Cell n's frame is
// painted while its flag is set.
class CamRegistry : public CamGrid {
  public:
    CamRegistry(QWidget& camColumn, const Settings& settings, BoxService& boxes,
                CamPlayerMaker makePlayer);
    ~CamRegistry() override;

    void OpenCamView(const QString& address, const QString& name) override;
    void CloseCamView(const QString& name) override;
    void CloseAllCamViews() override;
    void SetCamViewerUserName(const QString& name) override;
    // Repaints every remote camera window.
    void RedrawCamViews();
    // Silences every camera, or gives each member's camera its own choice back, for the run.
    void SetAllCamsMuted(bool muted);
    bool allCamsMuted() const { return soundChoices_.allMuted(); }

    // The remote camera windows in position order; the window in position n fills cell n.
    std::vector<CCamWnd*> camWindows() const;
    int camCount() const { return int(camWindows_.size()); }
    bool cellFlag(int cell) const { return cellFlags_.at(cell); }
    // The user's own camera window; null until it is opened.
    CCamWnd* ownCamWindow() const { return ownCam_.get(); }

  private:
    void OpenRemoteCam(const QString& streamAddress, const QString& name);
    void OpenOwnCam(const QString& streamAddress);
    void RepaintCamColumn();
    // The right-click menu of a cell: Mute or Unmute for its member, a greyed Unmute for the
    // own camera, which is always muted.
    void ShowSoundMenu(const CCamWnd& window, const QPoint& at);
    void ApplySoundChoices();

    QWidget& camColumn_;
    const Settings& settings_;
    BoxService& boxes_;
    CamPlayerMaker makePlayer_;
    CamRepaintPacer pacer_;
    std::vector<std::unique_ptr<CCamWnd>> camWindows_;
    std::unique_ptr<CCamWnd> ownCam_;
    QString camOwnUserName_;
    CamSoundChoices soundChoices_;
    std::array<bool, kCamCellCount> cellFlags_{};
};
