#pragma once

#include <optional>
#include <string>
#include <string_view>

// The room the user is in, as far as the client can tell. The server's answer to a join
// (RoomJoined) names no room, so the room last asked for by name (a join or a create)
// becomes the user's room when that answer comes; a room entered by following a buddy, or
// known only from its lines, has no name here. Names are the bytes sent and received.
class RoomWhereabouts {
  public:
    void AskedFor(std::string room);
    void AskedForBuddysRoom();
    // The server put the user in the room asked for last.
    void Entered();
    // A line said in a room reached the user, who is therefore in one.
    void HeardFromRoom();
    // A room has closed; true when it was the user's, who is then in no room.
    bool Closed(std::string_view room);
    void Left();

    bool InRoom() const { return inRoom_; }
    // The bytes of the room's name; nullopt when the user is in no room or in one whose
    // name is not known.
    const std::optional<std::string>& room() const { return room_; }

  private:
    std::optional<std::string> askedFor_;
    std::optional<std::string> room_;
    bool inRoom_ = false;
};
