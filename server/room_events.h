#pragma once

#include "server/session_table.h"

struct ChatRoom;

// What the rooms tell whoever shares them with other nodes.
class RoomEvents {
  public:
    virtual ~RoomEvents() = default;

    // The session sits in that room now, or in none (room null).
    virtual void Seated(ClientId id, const ChatRoom* room) = 0;
    // The room is about to go.
    virtual void Closed(const ChatRoom& room) = 0;
};
