/*
 * Builds the IRC commands a simulated user sends and turns each received line into a ChatEvent.
 * Since the owner admits nobody and rooms are not announced, creating a room is the same JOIN as
 * entering one, and Admit has nothing to send. The class keeps no state, so several threads can
 * share one object. The events' arguments are views into the message passed to Interpret and last
 * only as long as its buffer.
 */
#include <string>

#include "chat_dialect.h"

namespace {

// The IRC client protocol as far as a user who logs on, joins a channel and talks needs it.
class IrcDialect : public ChatDialect {
  public:
    char terminator() const override { return '\n'; }
    bool ownerAdmits() const override { return false; }
    bool announcesRooms() const override { return false; }
    bool Lists(std::string_view, std::string_view) const override { return false; }

    std::string LogOn(const std::string& name) const override {
        return "NICK " + name + "\r\nUSER " + name + " 0 * :" + name + "\r\n";
    }
    std::string CreateRoom(const std::string& room) const override { return JoinRoom(room); }
    std::string JoinRoom(const std::string& room) const override {
        return "JOIN #" + room + "\r\n";
    }
    std::string Admit(std::string_view) const override { return {}; }
    std::string Say(const std::string& room, const std::string& text) const override {
        return "PRIVMSG #" + room + " :" + text + "\r\n";
    }
    std::string Pong(std::string_view token) const override {
        return "PONG :" + std::string(token) + "\r\n";
    }

    ChatEvent Interpret(std::string_view message, std::string_view ownName) const override {
        using Kind = ChatEvent::Kind;
        // Lines end in "\r\n" but the terminator is only '\n', so the '\r' is still there.
        if (!message.empty() && message.back() == '\r') {
            message.remove_suffix(1);
        }
        std::string_view prefix;
        // Splits off the sender: ":ann!a@h JOIN #r" leaves "ann!a@h" as the prefix and JOIN as the
        // command.
        if (message.starts_with(':')) {
            const auto space = message.find(' ');
            prefix = message.substr(1, space - 1);
            message.remove_prefix(space == std::string_view::npos ? message.size() : space + 1);
        }
        const std::string_view command = message.substr(0, message.find(' '));
        if (command == "PRIVMSG") {
            // The first " :" starts the text, so later ones stay in it: "PRIVMSG #r :a :b" gives
            // "a :b".
            const auto text = message.find(" :");
            return {Kind::kLine,
                    text == std::string_view::npos ? std::string_view() : message.substr(text + 2)};
        }
        // The server also reports other members' joins, so only one whose nickname, the part
        // before '!', is the user's own means seated.
        if (command == "JOIN" && prefix.substr(0, prefix.find('!')) == ownName) {
            return {Kind::kSeated, {}};
        }
        if (command == "001") {
            return {Kind::kLoggedOn, {}};
        }
        if (command == "PING") {
            const auto token = message.find(':');
            return {Kind::kPing, token == std::string_view::npos ? message.substr(5)
                                                                 : message.substr(token + 1)};
        }
        if (command == "ERROR" || IsErrorReply(command)) {
            return {Kind::kFailure, message};
        }
        return {};
    }

  private:
    // Numeric replies 400 to 599 are errors; a few of them (like an empty MOTD) are harmless.
    static bool IsErrorReply(std::string_view command) {
        return command.size() == 3 && (command[0] == '4' || command[0] == '5') && command != "422";
    }
};

}  // namespace

std::unique_ptr<ChatDialect> MakeIrcDialect() {
    return std::make_unique<IrcDialect>();
}
