#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>

#include "session/ui_ports.h"
#include "webcam/viewer_gate.h"

// Learns the addresses of the current room's members from the camera views the session
// opens and closes (the server's member addresses), passes each call on to the grid, and
// admits as viewers those members and the user's own machine. Says so at once when a member
// leaves, so that its viewers are cut.
class RoomMemberAddresses : public ViewerGate, public CamGrid {
    Q_OBJECT
  public:
    explicit RoomMemberAddresses(CamGrid& grid) : grid_(grid) {}

    void OpenCamView(const QString& address, const QString& name) override;
    void CloseCamView(const QString& name) override;
    void CloseAllCamViews() override;
    void SetCamViewerUserName(const QString& name) override;

    bool Admits(const QHostAddress& viewer) const override;

  private:
    void Resolve(const QString& address, const QString& key);

    CamGrid& grid_;
    // Member name, lower case, to the addresses its host name or literal stands for.
    QHash<QString, QList<QHostAddress>> members_;
};
