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
#include "session/server_dispatcher.h"
#include "session/server_session.h"
#include "tests/session/recording_ports.h"
#include "tests/support/fake_chat_server.h"

// The real members and buddy pages, logged on as ann to a fake server through the real
// connection and dispatch, with a working directory and data folder of their own.
struct BuddySessionFixture : SessionFixture {
    BuddySessionFixture() {
        settings.setValue(setting_keys::kServerPort, server.port());
        WriteFile(path(QStringLiteral("hosts.txt")), "127.0.0.1\r\n");
        WriteFile(path(QStringLiteral("username.txt")), "ann:secret\r\n");
        connection.socket().SetMessageHandler([this](std::string_view text) {
            dispatcher.DispatchServerMessage(text);
            ++dispatched;
        });
        members.show();
        buddies.show();
    }

    bool LogOn() {
        connection.ConnectAndLogOn();
        return server.WaitForMessages(1) && server.received().first() == "1#@&#ann:secret";
    }

    // Sends one message from the server and waits until the client has dispatched it.
    bool Serve(const QByteArray& text) {
        const int target = dispatched + 1;
        server.SendMessage(text);
        return QTest::qWaitFor([&] { return dispatched >= target; }, 5000);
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

    bool SendProbe() {
        const QByteArray probe = "probe " + QByteArray::number(++probes);
        connection.SendToServer(probe.toStdString());
        return QTest::qWaitFor([&] { return server.received().endsWith(probe); }, 5000);
    }

    QString buddyFile() const { return paths.buddyFile(session.userName); }
    QString watcherFile() const { return paths.watcherFile(session.userName); }

    static void WriteFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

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

    FakeChatServer server;
    CMembersPane members;
    ServerSession connection{settings, paths, session,
                             SessionPorts{boxes, ui, ui, members, ui, ui, ui}};
    CBuddyListPane buddies{paths, session, connection, boxes, members, ui};
    ServerDispatcher dispatcher{
        settings, paths, session,
        DispatchPorts{ui, members, buddies, ui, ui, ui, ui, boxes, connection, ui}};
    int dispatched = 0;
    int probes = 0;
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
