#pragma once

#include <string_view>

// The kinds of record one node sends another. U is the user's node, H the home of a room.
namespace node_kinds {
// U to H: client id, user name, address, room name: the user asks to join the room.
inline constexpr std::string_view kJoin = "join";
// U to H: client id, text: a line for the room the user sits in there.
inline constexpr std::string_view kSay = "say";
// U to H: client id: the user left for elsewhere or logged off.
inline constexpr std::string_view kLeave = "leave";
// H to U: the message, then the ids of the clients it is for.
inline constexpr std::string_view kDeliver = "deliver";
// H to U: client id, room name (empty when none): where the user sits now.
inline constexpr std::string_view kSeat = "seat";
// U to the buddy's node: client id, buddy name: which room does the buddy sit in?
inline constexpr std::string_view kWhere = "where";
// The buddy's node to U: client id, buddy name, room name (empty when none).
inline constexpr std::string_view kBuddyRoom = "buddy-room";
// To the user's node: user name, message: a server message for that user.
inline constexpr std::string_view kToUser = "to-user";
// To the user's node: user name: the user is banned; the node tells it and closes it.
inline constexpr std::string_view kBanish = "banish";
}  // namespace node_kinds
