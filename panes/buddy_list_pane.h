#pragma once

#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "session/ui_ports.h"

class BoxService;
class BuddyBook;
class CCaptionStatic;
class CMembersPane;
class MessageSender;
class QContextMenuEvent;
class QTreeWidget;
class QTreeWidgetItem;

// Page "Buddy List": the user's buddies in a tree under "PALS ONLINE" and "PALS OFFLINE" as
// the server reports them; the buddy book keeps their names and files. Its context menu,
// opened by a right click or from the keyboard, removes a buddy or joins the buddy's room. It also
// adds the buddies that the members page asks for.
class CBuddyListPane : public QWidget, public BuddyTree {
    Q_OBJECT
  public:
    CBuddyListPane(BuddyBook& book, MessageSender& sender, BoxService& boxes, CMembersPane& members,
                   CamGrid& cams, QWidget* parent = nullptr);

    void ShowBuddyOnline(const QString& name) override;
    void ShowBuddyOffline(const QString& name) override;

    // Adds a member as a buddy through the buddy book and shows it online. The user's own
    // name and known buddies are refused; a box owned by boxOwner reports a buddy file that
    // cannot be written.
    void AddBuddy(const QString& name, QObject* boxOwner);

    // The commands of the "Buddy" menu, for the entry's name. A group node's name is
    // neither removed nor joined.
    void RemoveBuddy(const QString& name);
    void JoinBuddy(const QString& name);

    QTreeWidget* buddyTree() const { return buddyTree_; }
    QTreeWidgetItem* onlineGroup() const { return onlineGroup_; }
    QTreeWidgetItem* offlineGroup() const { return offlineGroup_; }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowBuddyIn(QTreeWidgetItem* group, const QIcon& icon, const QString& name);
    void ScrollToNewestEntry();
    QString SelectedText() const;
    // The "Buddy" menu; its commands act on the name it was opened for, whatever the tree
    // does while it is open.
    void ShowBuddyMenu(const QPoint& globalPos, const QString& name);
    void ShowBuddyMenuForCurrentEntry();

    BuddyBook& book_;
    MessageSender& sender_;
    BoxService& boxes_;
    CMembersPane& members_;
    CamGrid& cams_;
    CCaptionStatic* palsLabel_;
    QTreeWidget* buddyTree_;
    QTreeWidgetItem* onlineGroup_;
    QTreeWidgetItem* offlineGroup_;
    QIcon offlineIcon_;
    QIcon onlineIcon_;
    // One tree entry per buddy, keyed by the name without letter case.
    QHash<QString, QTreeWidgetItem*> buddyNodes_;
    QString newestEntry_;
    QTimer scrollTimer_;
};
