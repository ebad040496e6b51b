#pragma once

#include <QWidget>
#include <optional>

#include "session/ui_ports.h"

class CCaptionStatic;
class CInfoListCtrl;
class QContextMenuEvent;

// Page "Members Info": the members of the user's room under the members caption. Its
// context menu, opened by a right click or from the keyboard, asks for a member to be added
// as a buddy or complained about; the buddy page and the complaint dialog act on those
// requests.
class CMembersPane : public QWidget, public MembersList {
    Q_OBJECT
  public:
    explicit CMembersPane(QWidget* parent = nullptr);

    void AddMember(const QString& name) override;
    void RemoveMember(const QString& name) override;
    void ClearMembers() override;
    void SetMembersCaption(const QString& text) override;

    // Whether a row's whole text equals the name, ignoring case.
    bool HasMember(const QString& name) const;
    CInfoListCtrl* membersList() const { return membersList_; }
    CCaptionStatic* membersCaption() const { return membersCaption_; }

  signals:
    void addBuddyRequested(const QString& name);
    void complaintRequested(const QString& name);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The "User" menu; its commands act on the member it was opened for, if any, whatever
    // the list does while it is open.
    void ShowUserMenu(const QPoint& globalPos, const std::optional<QString>& member);

    CInfoListCtrl* membersList_;
    CCaptionStatic* membersCaption_;
};
