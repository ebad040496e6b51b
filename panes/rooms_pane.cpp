/*
 * Lists the rooms and sends the user's join and create requests to the server. Rows change through
 * the RoomsList methods, while a double click, Enter or the Create button leads to
 * JoinSelectedRoom or CreateRoom. Both of these empty the members list and close the cam views
 * before they check whether there is anything to send. Creating a room adds no row here; a row
 * appears when AddRoom or ReplaceRoomList is called.
 */
#include "panes/rooms_pane.h"

#include <QLineEdit>
#include <QPushButton>

#include "panes/caption_static.h"
#include "panes/info_list_ctrl.h"
#include "panes/info_pages.h"
#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "resources/pane_look.h"
#include "session/message_sender.h"

namespace {
constexpr int kRoomNameLength = 50;
constexpr int kChatEditFontPoints = 10;
const QColor kListText(60, 20, 220);
const QString kWaitingCaption = QStringLiteral("Waiting...");
}  // namespace

RoomsPane::RoomsPane(MessageSender& sender, MembersList& members, CamGrid& cams, InfoPages& pages,
                     QWidget* parent)
    : QWidget(parent),
      sender_(sender),
      members_(members),
      cams_(cams),
      pages_(pages),
      roomsList_(new CInfoListCtrl(QStringLiteral("ROOMS"), this)),
      roomNameBox_(new QLineEdit(this)),
      createLabel_(new CCaptionStatic(QStringLiteral("CreateRoom:"), this)),
      createButton_(new QPushButton(QStringLiteral("Create"), this)),
      roomsLabel_(new CCaptionStatic(QStringLiteral("ROOMS :"), this)) {
    roomsList_->setGeometry(FromEdges(35, 50, 225, 300));
    roomsList_->SetColours(kPaneGreen, kListText);
    roomNameBox_->setGeometry(FromEdges(90, 320, 200, 345));
    roomNameBox_->setMaxLength(kRoomNameLength);
    roomNameBox_->setFont(QFont(QStringLiteral("Times New Roman"), kChatEditFontPoints));
    createLabel_->setGeometry(FromEdges(10, 327, 85, 340));
    createButton_->setGeometry(FromEdges(205, 325, 250, 345));
    createButton_->setFont(QFont(QStringLiteral("Times New Roman"), kChatEditFontPoints));
    // Qt makes push buttons inside a dialog auto-default. With that left on, Enter could press
    // Create in addition to the returnPressed connection below.
    createButton_->setAutoDefault(false);
    roomsLabel_->setGeometry(FromEdges(35, 30, 95, 50));

    connect(roomsList_, &CInfoListCtrl::listDoubleClicked, this, &RoomsPane::JoinSelectedRoom);
    connect(roomsList_, &CInfoListCtrl::enterPressed, this, &RoomsPane::JoinSelectedRoom);
    connect(createButton_, &QPushButton::clicked, this, &RoomsPane::CreateRoom);
    connect(roomNameBox_, &QLineEdit::returnPressed, this, &RoomsPane::CreateRoom);
}

void RoomsPane::ReplaceRoomList(const QStringList& parts) {
    QStringList rooms;
    rooms.reserve(parts.size());
    for (const QString& part : parts) {
        // The parts can include the message code itself, so a part equal to "001" is left out
        // wherever it stands: "001", "Lobby", "Chat" gives two rows. Empty parts are kept as rows.
        if (!EqualsIgnoringCase(part.toStdString(), codes::kRoomList)) {
            rooms << part;
        }
    }
    roomsList_->ReplaceRows(rooms);
}

void RoomsPane::AddRoom(const QString& name) {
    roomsList_->AppendRow(name);
}

void RoomsPane::RemoveRoom(const QString& name) {
    roomsList_->RemoveFirstMatch(name);
}

void RoomsPane::ClearRooms() {
    roomsList_->ClearRows();
}

void RoomsPane::JoinSelectedRoom() {
    // This comes before the selection is read, so with no row selected the members and cam views
    // are cleared all the same, while nothing is sent and this page stays in front.
    members_.ClearMembers();
    cams_.CloseAllCamViews();
    const std::optional<QString> room = roomsList_->FirstSelectedText();
    if (!room) {
        return;
    }
    sender_.SendToServer(ComposeJoinRoom(sender_.WireBytes(*room)));
    // SelectTabQuietly leaves the pages alone, so they are hidden and shown around it. The caption
    // is set before the members page is shown, so that page does not open with an earlier caption.
    pages_.HidePage(info_page::kRoomInfo);
    pages_.SelectTabQuietly(info_page::kMembersInfo);
    members_.SetMembersCaption(kWaitingCaption);
    pages_.ShowPage(info_page::kMembersInfo);
}

void RoomsPane::CreateRoom() {
    members_.ClearMembers();
    cams_.CloseAllCamViews();
    const QString name = roomNameBox_->text();
    // The name is copied out first, since clearing the box would lose it.
    roomNameBox_->clear();
    if (name.isEmpty()) {
        return;
    }
    sender_.SendToServer(ComposeCreateRoom(name.toUtf8().toStdString()));
}
