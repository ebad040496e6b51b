#pragma once

#include <QByteArray>
#include <QString>

#include "session/room_whereabouts.h"

// The one session record of the program run.
struct SessionState {
    // The log-on line, sent whole and byte for byte in LogOn; never shown or logged.
    QByteArray credentialsLine;
    // The credentials line before its first colon; empty when it has none.
    QString userName;
    bool online = false;
    // Offline, trying by itself to log on again after the connection was lost.
    bool reconnecting = false;
    bool firstRoomJoin = true;
    RoomWhereabouts room;
};
