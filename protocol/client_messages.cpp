/*
 * Builds the text of each client request: a code from the catalogue, then the fields, divided by
 * the field separator. The functions named after a request choose the code and the field order,
 * and leave the joining to ComposeMessage or ComposeListMessage.
 */
#include "protocol/client_messages.h"

#include "protocol/message_codes.h"
#include "protocol/text_case.h"

// The separator goes before each field, so none trails: code "2" with the field "Lobby" gives
// "2#@&#Lobby", and no fields give the code alone.
std::string ComposeMessage(std::string_view code, const std::vector<std::string>& fields) {
    std::string text(code);
    for (const auto& field : fields) {
        text += kFieldSeparator;
        text += field;
    }
    return text;
}

// The code gets its separator even when there are no names: "8" with Ann and Bob gives
// "8#@&#Ann#@&#Bob#@&#", and an empty list gives "8#@&#".
std::string ComposeListMessage(std::string_view code, const std::vector<std::string>& names) {
    std::string text(code);
    text += kFieldSeparator;
    for (const auto& name : names) {
        text += name;
        text += kFieldSeparator;
    }
    return text;
}

namespace {
std::string WithOneField(std::string_view code, std::string_view field) {
    // A string_view does not convert to std::string implicitly, hence the explicit copy.
    return ComposeMessage(code, {std::string(field)});
}
}  // namespace

std::string ComposeLogOn(std::string_view credentialsLine) {
    return WithOneField(codes::kLogOn, credentialsLine);
}
std::string ComposeJoinRoom(std::string_view room) {
    return WithOneField(codes::kJoinRoom, room);
}
std::string ComposeCreateRoom(std::string_view room) {
    return WithOneField(codes::kCreateRoom, room);
}
std::string ComposeWatcherList(const std::vector<std::string>& names) {
    return ComposeListMessage(codes::kWatcherList, names);
}
std::string ComposeBuddyList(const std::vector<std::string>& names) {
    return ComposeListMessage(codes::kBuddyList, names);
}
std::string ComposeAddBuddy(std::string_view member) {
    return WithOneField(codes::kAddBuddy, member);
}
std::string ComposeJoinAnswer(bool allow, std::string_view requester) {
    // Allowing "bob" gives "16#@&#YES#@&#BOB".
    return ComposeMessage(codes::kJoinAnswer, {allow ? "YES" : "NO", ToUpperAscii(requester)});
}
std::string ComposeJoinBuddy(std::string_view buddy) {
    return WithOneField(codes::kJoinBuddy, buddy);
}
std::string ComposeRoomText(std::string_view text) {
    return WithOneField(codes::kRoomText, text);
}
std::string ComposeRemoveBuddy(std::string_view buddy) {
    return WithOneField(codes::kRemoveBuddy, buddy);
}

std::string ComposeComplaint(ComplaintReasons reasons, std::string_view text,
                             std::string_view accused) {
    // A reason that was not chosen leaves no empty field, so the message has two to four fields,
    // and the text and the name are found by counting from the end. Nudism alone, with the text
    // "rude" about "bob", gives "1001#@&#nudism#@&#rude#@&#BOB".
    std::vector<std::string> fields;
    if (reasons.nudism) {
        fields.emplace_back("nudism");
    }
    if (reasons.profoundnity) {
        fields.emplace_back("profoundnity");
    }
    fields.emplace_back(text);
    fields.push_back(ToUpperAscii(accused));
    return ComposeMessage(codes::kComplaint, fields);
}

std::string ComposeSignUp(std::string_view credentials, std::string_view email) {
    return ComposeMessage(codes::kSignUp, {std::string(credentials), std::string(email)});
}
