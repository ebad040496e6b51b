#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "panes/buddy_list_pane.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_pane.h"
#include "session/buddy_book.h"
#include "tests/support/logged_on_fixture.h"

// The real members and buddy pages, logged on as ann to a fake server through the real
// connection and dispatch, with a working directory and data folder of their own.
struct BuddySessionFixture : LoggedOnFixture {
    BuddySessionFixture() {
        Attach(connection, dispatcher);
        members.show();
        buddies.show();
    }

    // Everything the client sends to the server while the action runs. A numbered probe
    // before and after the action marks its beginning and end on the wire.
    QList<QByteArray> SentBy(const std::function<void()>& action) {
        if (!SendProbe()) {
            return {"<probe lost>"};
        }
        const qsizetype before = server.received().size();
        action();
        if (!SendProbe()) {
            return {"<probe lost>"};
        }
        return server.received().mid(before, server.received().size() - before - 1);
    }

    QString buddyFile() const { return paths.buddyFile(session.userName); }
    QString watcherFile() const { return paths.watcherFile(session.userName); }

    // The texts of a group node's children, in tree order.
    static QStringList Children(const QTreeWidgetItem* group) {
        QStringList texts;
        for (int i = 0; i < group->childCount(); ++i) {
            texts << group->child(i)->text(0);
        }
        return texts;
    }

    QTreeWidgetItem* BuddyEntry(const QString& text) const {
        const auto found = buddies.buddyTree()->findItems(
            text, Qt::MatchFixedString | Qt::MatchCaseSensitive | Qt::MatchRecursive);
        return found.value(0);
    }

    QPoint MemberRowCentre(int row) const {
        CInfoListCtrl* list = members.membersList();
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    CMembersPane members;
    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = boxes,
                                          .status = ui,
                                          .rooms = ui,
                                          .members = members,
                                          .encoder = ui,
                                          .cams = ui,
                                          .logOnPrompt = ui}};
    BuddyBook book{paths, session, connection};
    CBuddyListPane buddies{book, connection, boxes, members, ui};
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{.rooms = ui,
                                              .members = members,
                                              .buddies = buddies,
                                              .buddyLists = book,
                                              .roomChat = ui,
                                              .cams = ui,
                                              .columns = ui,
                                              .peers = ui,
                                              .boxes = boxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};

// A right click at the widget's point, sent to its window as a user's click arrives, so
// that the window makes the press and the context-menu request from it.
inline void RightClick(QWidget* target, const QPoint& localPos) {
    QWidget* top = target->window();
    if (!QTest::qWaitForWindowExposed(top)) {
        return;
    }
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, target->mapTo(top, localPos));
}

// Chooses an entry of the context menu that `open` shows, with the keyboard on the open
// menu, after running whileOpen while the menu is up. Returns whether the entry was chosen.
inline bool ChooseFromMenuOpenedBy(const std::function<void()>& open, const QString& entry,
                                   const std::function<void()>& whileOpen = {}) {
    bool looked = false;
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        if (whileOpen) {
            whileOpen();
        }
        for (qsizetype step = 0; step < menu->actions().size() && !chosen; ++step) {
            QTest::keyClick(menu, Qt::Key_Down);
            chosen = menu->activeAction() && menu->activeAction()->text() == entry;
        }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    open();
    QTest::qWaitFor([&] { return looked; }, 2000);
    return chosen;
}

// The entries of the context menu that a request to the widget opens, as "text" or
// "text (greyed)"; empty when no menu opens. The menu is closed again at once.
inline QStringList MenuOpenedBy(QWidget* target, QContextMenuEvent::Reason reason,
                                const QPoint& localPos) {
    QStringList entries;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions()) {
                entries << action->text() + (action->isEnabled() ? "" : " (greyed)");
            }
            menu->close();
        }
    });
    QContextMenuEvent request(reason, localPos, target->mapToGlobal(localPos));
    QApplication::sendEvent(target, &request);
    if (!QTest::qWaitFor([&] { return looked; }, 2000)) {
        return {"<menu check never ran>"};
    }
    return entries;
}
