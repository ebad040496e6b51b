#pragma once

#include <QWidget>

#include "session/ui_ports.h"

// The cam column of the main window. It shows no camera yet: every grid operation is
// accepted and does nothing.
class CYarnletView : public QWidget, public CamGrid {
    Q_OBJECT
  public:
    explicit CYarnletView(QWidget* parent = nullptr);

    void OpenCamView(const QString& address, const QString& name) override;
    void CloseCamView(const QString& name) override;
    void CloseAllCamViews() override;
    void SetCamViewerUserName(const QString& name) override;
};
