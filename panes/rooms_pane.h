#pragma once

#include <QWidget>

#include "session/ui_ports.h"

class CCaptionStatic;
class CInfoListCtrl;
class CamGrid;
class InfoPages;
class MessageSender;
class QLineEdit;
class QPushButton;

// Page "Room Info": the server's rooms, joined by a double click or Enter, and the box and
// button that create a room.
class RoomsPane : public QWidget, public RoomsList {
    Q_OBJECT
  public:
    RoomsPane(MessageSender& sender, MembersList& members, CamGrid& cams, InfoPages& pages,
              QWidget* parent = nullptr);

    void ReplaceRoomList(const QStringList& parts) override;
    void AddRoom(const QString& name) override;
    void RemoveRoom(const QString& name) override;
    void ClearRooms() override;

    CInfoListCtrl* roomsList() const { return roomsList_; }
    QLineEdit* roomNameBox() const { return roomNameBox_; }
    QPushButton* createButton() const { return createButton_; }

  private:
    void JoinSelectedRoom();
    void CreateRoom();

    MessageSender& sender_;
    MembersList& members_;
    CamGrid& cams_;
    InfoPages& pages_;
    CInfoListCtrl* roomsList_;
    QLineEdit* roomNameBox_;
    CCaptionStatic* createLabel_;
    QPushButton* createButton_;
    CCaptionStatic* roomsLabel_;
};
