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
#include "tests/session/logged_on_fixture.h"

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

    void SelectBuddy(const QString& text) {
        const auto found = buddies.buddyTree()->findItems(
            text, Qt::MatchFixedString | Qt::MatchCaseSensitive | Qt::MatchRecursive);
        buddies.buddyTree()->clearSelection();
        if (!found.isEmpty()) {
            found.first()->setSelected(true);
        }
    }

    void SelectMember(int row) {
        members.membersList()->clearSelection();
        members.membersList()->selectRow(row);
    }

    CMembersPane members;
    ServerSession connection{settings, paths, session,
                             SessionPorts{boxes, ui, ui, members, ui, ui, ui}};
    CBuddyListPane buddies{paths, session, connection, boxes, members, ui};
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{ui, members, buddies, ui, ui, ui, ui, boxes,
                                              connection, connection, connection.names()}};
};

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
