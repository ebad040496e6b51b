#include "webcam/yarnlet_view.h"

CYarnletView::CYarnletView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void CYarnletView::OpenCamView(const QString&, const QString&) {}

void CYarnletView::CloseCamView(const QString&) {}

void CYarnletView::CloseAllCamViews() {}

void CYarnletView::SetCamViewerUserName(const QString&) {}
