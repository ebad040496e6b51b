/*
 * Paints the occupied cells' frames, then has the registry redraw the camera views; a second view
 * asks the column to repaint instead.
 */
#include "webcam/yarnlet_view.h"

#include <QPainter>

#include "webcam/cam_frame_bitmaps.h"
#include "webcam/cam_frame_geometry.h"
#include "webcam/cam_registry.h"

// camColumn_ refers to the view itself, which is how paintEvent recognises the column.
CYarnletView::CYarnletView(const Settings& settings, BoxService& boxes, CamPlayerMaker makePlayer,
                           QWidget* parent)
    : QWidget(parent),
      camColumn_(*this),
      bitmaps_(std::make_unique<CamFrameBitmaps>()),
      registry_(std::make_unique<CamRegistry>(*this, settings, boxes, std::move(makePlayer))) {
    setFocusPolicy(Qt::ClickFocus);
}

CYarnletView::CYarnletView(CYarnletView& camColumn, QWidget* parent)
    : QWidget(parent), camColumn_(camColumn) {
    setFocusPolicy(Qt::ClickFocus);
}

// Defaulted here because unique_ptr needs complete types to delete.
CYarnletView::~CYarnletView() = default;

void CYarnletView::paintEvent(QPaintEvent*) {
    // A second view's bitmaps_ and registry_ are null, so it must return before the loop.
    if (&camColumn_ != this) {
        camColumn_.update();
        return;
    }
    QPainter painter(this);
    for (int cell = 0; cell < kCamCellCount; ++cell) {
        if (registry_->cellFlag(cell)) {
            bitmaps_->DrawFrame(painter, cell);
        }
    }
    registry_->RedrawCamViews();
}
