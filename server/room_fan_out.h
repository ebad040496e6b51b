#pragma once

#include "server/client_link.h"

// Sends a room's message once to each connection loop that serves some of its members: the
// loop keeps which of its connections sit in the room, so that a line reaches them all from
// one command rather than from one per member.
class RoomFanOut {
  public:
    virtual ~RoomFanOut() = default;

    virtual void ToRoom(RoomId room, const SharedMessage& message) = 0;
};
