/*
 * Tracks the user's room from requests and server answers; room_ can hold a name only while
 * inRoom_ is true.
 */
#include "session/room_whereabouts.h"

#include <utility>

#include "protocol/text_case.h"

void RoomWhereabouts::AskedFor(std::string room) {
    askedFor_ = std::move(room);
}

void RoomWhereabouts::AskedForBuddysRoom() {
    askedFor_.reset();
}

void RoomWhereabouts::Entered() {
    // The asked name is used up, so a later entry without a request has no name.
    room_ = std::exchange(askedFor_, std::nullopt);
    inRoom_ = true;
}

void RoomWhereabouts::HeardFromRoom() {
    if (!inRoom_) {
        room_.reset();
        inRoom_ = true;
    }
}

bool RoomWhereabouts::Closed(std::string_view room) {
    // An unnamed room never matches.
    if (!inRoom_ || !room_ || !EqualsIgnoringCase(*room_, room)) {
        return false;
    }
    Left();
    return true;
}

void RoomWhereabouts::Left() {
    room_.reset();
    inRoom_ = false;
}
