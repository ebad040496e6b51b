/*
 * Joins the main frame, the connection and the dispatcher into one working client on top of
 * LoggedOnFixture. Server lines pass through the dispatcher to the frame's own rooms list, chat
 * and cams or to the recording ui, and the user's actions go back through the frame's lambdas to
 * the connection or to ui. A test class inherits it beside its gtest base and finds the frame
 * already on screen.
 */
#pragma once

#include <QTest>
#include <functional>

#include "app/main_frame.h"
#include "tests/support/logged_on_fixture.h"
#include "webcam/gst_cam_player.h"

// The real main frame, logged on as ann to a fake server through the real connection and
// dispatch. The members and buddy pages are plain placeholders; the members list, buddy
// tree and the other ports record their calls.
struct FrameFixture : LoggedOnFixture {
    // Runs once the members below are built, so only here can the frame be given the connection
    // and dispatcher. Gtest's ASSERT macros cannot be used in a constructor, hence EXPECT.
    FrameFixture() {
        Attach(connection, dispatcher);
        frame.FollowConnection(connection, dispatcher);
        frame.resize(1500, 900);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    QWidget membersPage;
    QWidget buddyPage;
    // Declared before the connection and dispatcher because both are given parts of it. The
    // lambdas name the later connection through this, so they must not be called until the whole
    // fixture is built.
    CMainFrame frame{
        settings,
        paths,
        session,
        connection,
        boxes,
        InfoPageWidgets{.membersPage = &membersPage, .buddyPage = &buddyPage, .members = &ui},
        &GstCamPlayer::Create,
        FrameActions{.logOn = [this] { connection.ConnectAndLogOn(); },
                     .logOff = [this] { connection.LogOff(); },
                     .startEncoder = [this] { ui.StartBroadcast(); },
                     .stopEncoder = [this] { ui.StopBroadcast(); },
                     .encoderRunState = [this] { return ui.GetEncoderRunState(); }}};
    ServerSession connection{settings, paths, session,
                             SessionPorts{.boxes = boxes,
                                          .status = frame,
                                          .rooms = frame.roomsList(),
                                          .members = ui,
                                          .encoder = ui,
                                          .cams = frame.camGrid(),
                                          .logOnPrompt = ui}};
    ServerDispatcher dispatcher{settings, paths, session,
                                DispatchPorts{.rooms = frame.roomsList(),
                                              .members = ui,
                                              .buddies = ui,
                                              .buddyLists = ui,
                                              .roomChat = frame.roomChat(),
                                              .cams = frame.camGrid(),
                                              .columns = frame,
                                              .peers = ui,
                                              .boxes = boxes,
                                              .sender = connection,
                                              .logOn = connection,
                                              .names = connection.names()}};
};
