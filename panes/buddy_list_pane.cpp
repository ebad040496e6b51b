/*
 * Keeps one tree entry per buddy as online and offline reports come in, and turns the menu's
 * commands into changes to the buddy book or a message to the server. Both kinds of report end in
 * ShowBuddyIn, which deletes a buddy's old entry and makes a new one, so an entry pointer must not
 * be kept across a report. Entries are found again through buddyNodes_, by folded name. Mouse and
 * keyboard menu requests meet in ShowBuddyMenu, which carries a name instead of an entry.
 */
#include "panes/buddy_list_pane.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

#include "panes/buddy_images.h"
#include "panes/caption_static.h"
#include "panes/context_menu_request.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_pane.h"
#include "panes/tree_lines_style.h"
#include "protocol/client_messages.h"
#include "resources/pane_look.h"
#include "session/box_service.h"
#include "session/buddy_book.h"
#include "session/message_sender.h"

namespace {
const QString kOnlineGroup = QStringLiteral("PALS ONLINE");
const QString kOfflineGroup = QStringLiteral("PALS OFFLINE");
const QColor kTreeText(127, 0, 0);
constexpr int kTreeFontPoints = 10;

// Each access to buddyNodes_ has to use this key: "Ann" and "ANN" then lead to the same entry,
// while the tree shows the name as it was given.
QString NameKey(const QString& name) {
    return name.toCaseFolded();
}

QTreeWidget* MakeBuddyTree(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    auto* lines = new TreeLinesStyle;
    // A widget does not take ownership of the style set on it, so the tree is made its parent and
    // deletes it.
    lines->setParent(tree);
    tree->setStyle(lines);
    tree->setFont(QFont(QStringLiteral("Arial"), kTreeFontPoints));
    // The same size as the buddy images, which are thus shown unscaled.
    tree->setIconSize(QSize(20, 18));
    QPalette colours = tree->palette();
    colours.setColor(QPalette::Base, kPaneGreen);
    colours.setColor(QPalette::Text, kTreeText);
    tree->setPalette(colours);
    return tree;
}

QTreeWidgetItem* MakeGroup(QTreeWidget* tree, const QString& text, const QIcon& icon) {
    auto* group = new QTreeWidgetItem(tree, {text});
    group->setIcon(0, icon);
    return group;
}
}  // namespace

CBuddyListPane::CBuddyListPane(BuddyBook& book, MessageSender& sender, BoxService& boxes,
                               CMembersPane& members, CamGrid& cams, QWidget* parent)
    : QWidget(parent),
      book_(book),
      sender_(sender),
      boxes_(boxes),
      members_(members),
      cams_(cams),
      palsLabel_(new CCaptionStatic(QStringLiteral("List Of Your Pals :"), this)),
      buddyTree_(MakeBuddyTree(this)),
      offlineIcon_(BuddyOfflineIcon()),
      onlineIcon_(BuddyOnlineIcon()) {
    palsLabel_->setGeometry(FromEdges(35, 30, 225, 60));
    buddyTree_->setGeometry(FromEdges(35, 60, 225, 300));
    onlineGroup_ = MakeGroup(buddyTree_, kOnlineGroup, onlineIcon_);
    offlineGroup_ = MakeGroup(buddyTree_, kOfflineGroup, offlineIcon_);
    // One scroll after a whole report, to its last entry: scrolling at every entry would
    // lay the tree out once per buddy.
    scrollTimer_.setSingleShot(true);
    // With a zero interval the timer fires once control is back in the event loop, and each
    // further start before that only restarts it.
    scrollTimer_.setInterval(0);
    connect(&scrollTimer_, &QTimer::timeout, this, &CBuddyListPane::ScrollToNewestEntry);
    // Key presses go to the focused tree, not to this pane, so the menu keys have to be caught on
    // their way there.
    buddyTree_->installEventFilter(this);
    connect(&members, &CMembersPane::addBuddyRequested, this,
            [this](const QString& name) { AddBuddy(name, members_.membersList()); });
}

void CBuddyListPane::ShowBuddyOnline(const QString& name) {
    ShowBuddyIn(onlineGroup_, onlineIcon_, name);
}

void CBuddyListPane::ShowBuddyOffline(const QString& name) {
    ShowBuddyIn(offlineGroup_, offlineIcon_, name);
}

// Moves or adds a buddy. If "bob" is online and "Bob" is reported offline, the key "bob" finds the
// old entry, which goes from the online group, and a new entry reading "Bob" appears under the
// offline group.
void CBuddyListPane::ShowBuddyIn(QTreeWidgetItem* group, const QIcon& icon, const QString& name) {
    const QString key = NameKey(name);
    if (QTreeWidgetItem* previous = buddyNodes_.take(key)) {
        // Deleting an item also takes it out of its tree; take() has already dropped the pointer
        // from the hash.
        delete previous;
    }
    auto* entry = new QTreeWidgetItem(group, {name});
    entry->setIcon(0, icon);
    buddyNodes_.insert(key, entry);
    group->setExpanded(true);
    // The key is kept, not the pointer, because the entry may be removed or replaced before the
    // timer fires. The lookup then finds the replacement, or null and nothing scrolls.
    newestEntry_ = key;
    scrollTimer_.start();
}

void CBuddyListPane::ScrollToNewestEntry() {
    if (QTreeWidgetItem* entry = buddyNodes_.value(newestEntry_)) {
        buddyTree_->scrollToItem(entry);
    }
}

void CBuddyListPane::AddBuddy(const QString& name, QObject* boxOwner) {
    switch (book_.AddBuddy(name)) {
        case BuddyBook::Adding::Added:
            // The new buddy stands under the online group at once, without waiting for a report
            // from the server; the other two results leave the tree as it is.
            ShowBuddyOnline(name);
            break;
        case BuddyBook::Adding::FileNotWritten:
            boxes_.Show(BoxRequest{.text = QStringLiteral("Failed to create pallist file"),
                                   .icon = BoxIcon::Stop,
                                   .owner = boxOwner});
            break;
        case BuddyBook::Adding::Refused:
            break;
    }
}

QString CBuddyListPane::SelectedText() const {
    const QList<QTreeWidgetItem*> selected = buddyTree_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void CBuddyListPane::RemoveBuddy(const QString& name) {
    // The name is empty when the menu was opened with no entry under the pointer and none
    // selected.
    if (name.isEmpty() || name == kOnlineGroup || name == kOfflineGroup) {
        return;
    }
    book_.RemoveBuddy(name);
    // For a name without an entry take() gives null, and deleting null does nothing.
    delete buddyNodes_.take(NameKey(name));
}

void CBuddyListPane::JoinBuddy(const QString& name) {
    // A buddy listed in the members list is in the user's room already.
    if (name.isEmpty() || name.compare(kOnlineGroup, Qt::CaseInsensitive) == 0 ||
        name.compare(kOfflineGroup, Qt::CaseInsensitive) == 0 || members_.HasMember(name)) {
        return;
    }
    // The members and cam views are cleared before the request goes out, not when an answer
    // arrives, so the membership test above has to come first.
    members_.ClearMembers();
    cams_.CloseAllCamViews();
    sender_.SendToServer(ComposeJoinBuddy(sender_.WireBytes(name)));
}

// A right click selects the entry under the pointer; on an empty place the selected entry
// stays the one the menu is for.
void CBuddyListPane::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!IsMouseRequestInside(*event, *buddyTree_)) {
        return;
    }
    // itemAt() expects viewport coordinates, while the event carries a global position.
    const QPoint at = buddyTree_->viewport()->mapFromGlobal(event->globalPos());
    const QTreeWidgetItem* under = buddyTree_->itemAt(at);
    ShowBuddyMenu(event->globalPos(), under ? under->text(0) : SelectedText());
}

bool CBuddyListPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddyTree_ && event->type() == QEvent::KeyPress &&
        IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        ShowBuddyMenuForCurrentEntry();
        // Returning true ends the key press here, so the tree does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CBuddyListPane::ShowBuddyMenuForCurrentEntry() {
    QTreeWidgetItem* current = buddyTree_->currentItem();
    // Without a current entry the rectangle is invalid, which places the menu at the view's upper
    // left corner.
    const QRect row = current ? buddyTree_->visualItemRect(current) : QRect();
    ShowBuddyMenu(KeyboardMenuPoint(*buddyTree_->viewport(), row),
                  current ? current->text(0) : SelectedText());
}

void CBuddyListPane::ShowBuddyMenu(const QPoint& globalPos, const QString& name) {
    QMenu menu(QStringLiteral("Buddy"), this);
    // The name is captured by value: exec() runs its own event loop, in which a report can delete
    // the entry the menu was opened for.
    menu.addAction(QStringLiteral("Remove Buddy"), this, [this, name] { RemoveBuddy(name); });
    menu.addAction(QStringLiteral("Join Buddy"), this, [this, name] { JoinBuddy(name); });
    menu.addAction(QStringLiteral("Im Buddy"));
    menu.exec(globalPos);
}
