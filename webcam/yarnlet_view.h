#pragma once

#include <QWidget>
#include <memory>

#include "webcam/cam_player.h"

class BoxService;
class CamFrameBitmaps;
class CamRegistry;
class Settings;

// The cam grid view. The camera column holds the camera windows and paints the frames of
// the occupied cells; the second instance, the lower pane of the information column, paints
// nothing of its own and has the camera column repainted instead.
class CYarnletView : public QWidget {
    Q_OBJECT
  public:
    // The camera column.
    CYarnletView(const Settings& settings, BoxService& boxes, CamPlayerMaker makePlayer,
                 QWidget* parent);
    // A second view of the given camera column.
    CYarnletView(CYarnletView& camColumn, QWidget* parent);
    ~CYarnletView() override;

    CamRegistry& camRegistry() { return *camColumn_.registry_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CYarnletView& camColumn_;
    std::unique_ptr<CamFrameBitmaps> bitmaps_;
    std::unique_ptr<CamRegistry> registry_;
};
