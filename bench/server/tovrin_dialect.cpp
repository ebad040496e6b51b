/*
 * Translates between simulated users and the tovrin protocol. Outgoing requests are composed by
 * the protocol's own functions and pass through Framed, which adds the zero byte that terminator()
 * names. Incoming messages go to Interpret, which picks an event by the first field, while Lists
 * searches a room list for one room. The class holds no state, so the calls do not depend on each
 * other.
 */
#include "chat_dialect.h"
#include "protocol/client_messages.h"
#include "protocol/message_codes.h"

namespace {

// The n-th part of a message split at the field separator; empty when it has fewer parts.
std::string_view PartOf(std::string_view message, int n) {
    // Each turn drops one field and its separator. With | as the separator, part 1 of a|b|c is b
    // and part 3 is empty. The result is a view into the message and lives no longer than its
    // buffer.
    for (; n > 0; --n) {
        const auto separator = message.find(kFieldSeparator);
        if (separator == std::string_view::npos) {
            return {};
        }
        message.remove_prefix(separator + kFieldSeparator.size());
    }
    return message.substr(0, message.find(kFieldSeparator));
}

class TovrinDialect : public ChatDialect {
  public:
    char terminator() const override { return '\0'; }
    bool ownerAdmits() const override { return true; }
    bool announcesRooms() const override { return true; }

    std::string LogOn(const std::string& name) const override {
        return Framed(ComposeLogOn(name + ":load-password"));
    }
    std::string CreateRoom(const std::string& room) const override {
        return Framed(ComposeCreateRoom(room));
    }
    std::string JoinRoom(const std::string& room) const override {
        return Framed(ComposeJoinRoom(room));
    }
    std::string Admit(std::string_view joiner) const override {
        return Framed(ComposeJoinAnswer(true, joiner));
    }
    std::string Say(const std::string&, const std::string& text) const override {
        return Framed(ComposeRoomText(text));
    }
    std::string Pong(std::string_view) const override { return {}; }

    // One pass over the room list's fields.
    bool Lists(std::string_view loggedOn, std::string_view room) const override {
        // The first field is the message code and is skipped. Whole fields are compared, so room1
        // does not match room10; for the last field `at` is npos and substr takes the rest.
        for (auto at = loggedOn.find(kFieldSeparator); at != std::string_view::npos;) {
            loggedOn.remove_prefix(at + kFieldSeparator.size());
            at = loggedOn.find(kFieldSeparator);
            if (loggedOn.substr(0, at) == room) {
                return true;
            }
        }
        return false;
    }

    ChatEvent Interpret(std::string_view message, std::string_view) const override {
        using Kind = ChatEvent::Kind;
        const std::string_view code = PartOf(message, 0);
        if (code == codes::kRoomTextLine) {
            // Runs from the third field to the end of the message, so a separator inside the
            // spoken text does not cut it short.
            return {Kind::kLine, message.substr(PartOf(message, 2).data() - message.data())};
        }
        if (code == codes::kRoomList) {
            // Passed on whole, code included, because Lists skips the first field.
            return {Kind::kLoggedOn, message};
        }
        if (code == codes::kRoomJoined) {
            return {Kind::kSeated, {}};
        }
        if (code == codes::kRoomAdded) {
            return {Kind::kRoomAdded, PartOf(message, 1)};
        }
        if (code == codes::kJoinRequest) {
            return {Kind::kJoinRequest, PartOf(message, 1)};
        }
        if (code == codes::kLogOnFailed || code == codes::kJoinRejected ||
            code == codes::kRoomNameTaken || code == codes::kBanned) {
            return {Kind::kFailure, message};
        }
        return {};
    }

  private:
    static std::string Framed(std::string message) {
        message.push_back('\0');
        return message;
    }
};

}  // namespace

std::unique_ptr<ChatDialect> MakeTovrinDialect() {
    return std::make_unique<TovrinDialect>();
}
