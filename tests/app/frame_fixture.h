#pragma once

#include <QTest>
#include <functional>

#include "app/main_frame.h"
#include "tests/session/logged_on_fixture.h"

// The real main frame, logged on as ann to a fake server through the real connection and
// dispatch. The members and buddy pages are plain placeholders; the members list, buddy
// tree and the other ports record their calls.
struct FrameFixture : LoggedOnFixture {
    FrameFixture() {
        Attach(connection, dispatcher);
        frame.FollowConnection(connection, dispatcher);
        frame.resize(1500, 900);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    QWidget membersPage;
    QWidget buddyPage;
    CMainFrame frame{settings,
                     paths,
                     session,
                     connection,
                     boxes,
                     InfoPageWidgets{&membersPage, &buddyPage, &ui},
                     FrameActions{.logOn = [this] { connection.ConnectAndLogOn(); },
                                  .logOff = [this] { connection.LogOff(); },
                                  .startEncoder = [this] { ui.StartBroadcast(); },
                                  .stopEncoder = [this] { ui.StopBroadcast(); },
                                  .encoderRunState = [this] { return ui.GetEncoderRunState(); }}};
    ServerSession connection{
        settings, paths, session,
        SessionPorts{boxes, frame, frame.roomsList(), ui, ui, frame.camGrid(), ui}};
    ServerDispatcher dispatcher{
        settings, paths, session,
        DispatchPorts{frame.roomsList(), ui, ui, frame.roomChat(), frame.camGrid(), frame, ui,
                      boxes, connection, connection, connection.names()}};
};
