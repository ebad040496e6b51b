#pragma once

#include <string>
#include <string_view>
#include <vector>

// Composes message texts (without the terminating zero byte, which the send adds).
std::string ComposeMessage(std::string_view code, const std::vector<std::string>& fields);
// The list form: every name is followed by the separator, the last one included.
std::string ComposeListMessage(std::string_view code, const std::vector<std::string>& names);

std::string ComposeLogOn(std::string_view credentialsLine);
std::string ComposeJoinRoom(std::string_view room);
std::string ComposeCreateRoom(std::string_view room);
std::string ComposeWatcherList(const std::vector<std::string>& names);
std::string ComposeBuddyList(const std::vector<std::string>& names);
std::string ComposeAddBuddy(std::string_view member);
// The requester's name is sent in upper case.
std::string ComposeJoinAnswer(bool allow, std::string_view requester);
std::string ComposeJoinBuddy(std::string_view buddy);
std::string ComposeRoomText(std::string_view text);
std::string ComposeRemoveBuddy(std::string_view buddy);

struct ComplaintReasons {
    bool nudism = false;
    bool profoundnity = false;
};
// The accused user's name is sent in upper case, after the free text.
std::string ComposeComplaint(ComplaintReasons reasons, std::string_view text,
                             std::string_view accused);
std::string ComposeSignUp(std::string_view credentials, std::string_view email);
