#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "session/server_dispatcher.h"
#include "session/server_session.h"
#include "tests/support/fake_chat_server.h"
#include "tests/support/recording_ports.h"

// A client that logs on as ann to a fake server through the real connection and dispatch.
// The fixtures built on it make their widgets, then hand their connection and dispatcher to
// Attach.
struct LoggedOnFixture : SessionFixture {
    LoggedOnFixture() {
        settings.setValue(setting_keys::kServerPort, server.port());
        WriteFile(path(QStringLiteral("hosts.txt")), "127.0.0.1\r\n");
        WriteFile(path(QStringLiteral("username.txt")), "ann:secret\r\n");
    }

    void Attach(ServerSession& connection, ServerDispatcher& dispatcher) {
        attached = &connection;
        QObject::connect(&connection, &ServerSession::connectionClosed, &dispatcher,
                         &ServerDispatcher::OnConnectionClosed);
        connection.socket().SetMessageHandler([this, &dispatcher](std::string_view text) {
            dispatcher.DispatchServerMessage(text);
            ++dispatched;
        });
    }

    bool LogOn() {
        attached->ConnectAndLogOn();
        return server.WaitForMessages(1) && server.received().first() == "1#@&#ann:secret";
    }

    // Sends one message from the server and waits until the client has dispatched it.
    bool Serve(const QByteArray& text) {
        const int target = dispatched + 1;
        server.SendMessage(text);
        return QTest::qWaitFor([&] { return dispatched >= target; }, 5000);
    }

    // Sends a numbered probe after everything sent so far and waits until it has arrived,
    // so that received() then holds every earlier message.
    bool SendProbe() {
        const QByteArray probe = "probe " + QByteArray::number(++probes);
        attached->SendToServer(probe.toStdString());
        return QTest::qWaitFor([&] { return server.received().endsWith(probe); }, 5000);
    }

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

    FakeChatServer server;
    ServerSession* attached = nullptr;
    int dispatched = 0;
    int probes = 0;
};
