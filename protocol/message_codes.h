/*
 * Defines the codes that open each message and the separators that divide its contents. The
 * composing functions put a client code in front of the fields; a received text is split at
 * kFieldSeparator, and its first part is taken as the code. Both ends have to agree on these
 * strings, so changing one changes the protocol.
 */
#pragma once

#include <string_view>

// The catalogue of message codes. Codes are compared as whole strings, ignoring case;
// "001" and "1" are different codes.
namespace codes {

// Client to server.
inline constexpr std::string_view kLogOn = "1";
inline constexpr std::string_view kJoinRoom = "2";
inline constexpr std::string_view kCreateRoom = "3";
// This code and kBuddyList are sent in the list form, with a separator after each name, as in
// "7#@&#Ann#@&#".
inline constexpr std::string_view kWatcherList = "7";
inline constexpr std::string_view kBuddyList = "8";
inline constexpr std::string_view kAddBuddy = "10";
// Carries two fields: YES or NO, then the requester's name.
inline constexpr std::string_view kJoinAnswer = "16";
inline constexpr std::string_view kJoinBuddy = "17";
inline constexpr std::string_view kRoomText = "18";
inline constexpr std::string_view kRemoveBuddy = "19";
// Carries any chosen reasons, then the text and the accused user's name.
inline constexpr std::string_view kComplaint = "1001";
// Carries two fields: the credentials, then the e-mail address.
inline constexpr std::string_view kSignUp = "1002";

// Server to client.
inline constexpr std::string_view kRoomList = "001";
inline constexpr std::string_view kWatcherAdded = "100";
inline constexpr std::string_view kBuddyOnline = "101";
inline constexpr std::string_view kBuddyOffline = "102";
inline constexpr std::string_view kBuddyStates = "103";
inline constexpr std::string_view kRoomJoined = "105";
inline constexpr std::string_view kMemberJoined = "106";
inline constexpr std::string_view kMemberLeft = "107";
inline constexpr std::string_view kRoomAdded = "109";
inline constexpr std::string_view kRoomRemoved = "110";
inline constexpr std::string_view kJoinRequest = "111";
inline constexpr std::string_view kJoinRejected = "112";
inline constexpr std::string_view kRoomTextLine = "113";
inline constexpr std::string_view kBuddyNotInRoom = "114";
inline constexpr std::string_view kRoomNameTaken = "115";
inline constexpr std::string_view kRoomClosed = "116";
inline constexpr std::string_view kWatcherRemoved = "117";
inline constexpr std::string_view kPeerChatOpen = "118";
inline constexpr std::string_view kServerHosts = "119";
inline constexpr std::string_view kUserNotice = "1000";
inline constexpr std::string_view kLogOnFailed = "1006";
inline constexpr std::string_view kBanned = "1007";
inline constexpr std::string_view kComplaintCount = "2000";
inline constexpr std::string_view kSignUpAccepted = "390";

}  // namespace codes

// Separators inside fields.
inline constexpr std::string_view kFieldSeparator = "#@&#";
// SplitMessage does not cut at this separator or the next, so they stay within a field until it is
// split again. SplitAtFirst can do that: "Ann<CF>x" gives "Ann" and "x".
inline constexpr std::string_view kBuddyStateSeparator = "<CF>";
inline constexpr std::string_view kMemberAddressSeparator = "!(^)!";
