#pragma once

#include <QFile>
#include <QTest>
#include <functional>

#include "app/main_frame.h"
#include "session/server_dispatcher.h"
#include "session/server_session.h"
#include "tests/session/recording_ports.h"
#include "tests/support/fake_chat_server.h"

// The real main frame, logged on as ann to a fake server through the real connection and
// dispatch. The members and buddy pages are plain placeholders; the members list, buddy
// tree and the other ports record their calls.
struct FrameFixture : SessionFixture {
    FrameFixture() {
        settings.setValue(setting_keys::kServerPort, server.port());
        WriteFile(path(QStringLiteral("hosts.txt")), "127.0.0.1\r\n");
        WriteFile(path(QStringLiteral("username.txt")), "ann:secret\r\n");
        connection.socket().SetMessageHandler([this](std::string_view text) {
            dispatcher.DispatchServerMessage(text);
            ++dispatched;
        });
        frame.resize(1500, 900);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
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

    // Sends a marker after everything sent so far and waits until it has arrived, so that
    // received() then holds every earlier message.
    bool Flush() {
        const QByteArray probe = "probe " + QByteArray::number(++probes);
        connection.SendToServer(probe.toStdString());
        return QTest::qWaitFor([&] { return server.received().endsWith(probe); }, 5000);
    }

    static void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    FakeChatServer server;
    QWidget membersPage;
    QWidget buddyPage;
    CMainFrame frame{
        settings,
        paths,
        session,
        connection,
        boxes,
        InfoPageWidgets{&membersPage, &buddyPage, &ui},
        FrameActions{
            [this] { connection.ConnectAndLogOn(); }, [this] { connection.LogOff(); }, {}, {}, {}}};
    ServerSession connection{
        settings, paths, session,
        SessionPorts{boxes, frame, frame.roomsList(), ui, ui, frame.camGrid(), ui}};
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{frame.roomsList(), ui, ui, frame.roomChat(),
                                              frame.camGrid(), frame, ui, boxes, connection, ui}};
    int dispatched = 0;
    int probes = 0;
};
