/*
 * Shows member names in a list under a caption and turns menu commands for a member into signals.
 * A mouse request arrives through contextMenuEvent and a keyboard request through menuKeyPressed;
 * each works out the member first, and both end in ShowUserMenu.
 */
#include "panes/members_pane.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "panes/caption_static.h"
#include "panes/context_menu_request.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_image.h"
#include "resources/pane_look.h"

namespace {
const QString kMembersCaption = QStringLiteral("Members In Room :");
}  // namespace

CMembersPane::CMembersPane(QWidget* parent)
    : QWidget(parent),
      membersList_(new CInfoListCtrl(QStringLiteral("MEMBERS"), this)),
      membersCaption_(new CCaptionStatic(kMembersCaption, this)) {
    membersList_->setGeometry(FromEdges(35, 50, 225, 220));
    membersList_->SetColours(kPaneGreen);
    membersList_->SetRowIcon(MemberIcon());
    membersCaption_->setGeometry(FromEdges(35, 30, 225, 50));
    connect(membersList_, &CInfoListCtrl::menuKeyPressed, this, [this] {
        ShowUserMenu(membersList_->KeyboardMenuPos(), membersList_->CurrentRowText());
    });
}

void CMembersPane::AddMember(const QString& name) {
    membersList_->AppendRow(name);
}

void CMembersPane::RemoveMember(const QString& name) {
    // AddMember does not look for an existing row, so a name added twice has two rows, and one
    // call here takes away just the upper one.
    membersList_->RemoveFirstMatch(name);
}

void CMembersPane::ClearMembers() {
    membersList_->ClearRows();
}

void CMembersPane::SetMembersCaption(const QString& text) {
    membersCaption_->setText(text);
}

bool CMembersPane::HasMember(const QString& name) const {
    return membersList_->RowTexts().contains(name, Qt::CaseInsensitive);
}

void CMembersPane::contextMenuEvent(QContextMenuEvent* event) {
    // An accepted event does not travel on to the parent widget, even when the check below opens
    // no menu.
    event->accept();
    if (IsMouseRequestInside(*event, *membersList_)) {
        ShowUserMenu(event->globalPos(), membersList_->RowTextForMenuAt(event->globalPos()));
    }
}

void CMembersPane::ShowUserMenu(const QPoint& globalPos, const std::optional<QString>& member) {
    QMenu menu(QStringLiteral("User"), membersList_);
    // The lambda holds its own copy of the member, because exec() runs an event loop in which rows
    // can come and go. Without a member the menu still opens, but the command emits nothing.
    menu.addAction(QStringLiteral("Add buddy to list"), this, [this, member] {
        if (member) {
            emit addBuddyRequested(*member);
        }
    });
    menu.addAction(QStringLiteral("Post Compaint Against User"), this, [this, member] {
        if (member) {
            emit complaintRequested(*member);
        }
    });
    menu.addAction(QStringLiteral("Im User"))->setEnabled(false);
    menu.exec(globalPos);
}
