#pragma once

#include <memory>
#include <string>
#include <string_view>

// What one received message means to a simulated user.
struct ChatEvent {
    enum class Kind {
        kLoggedOn,
        kSeated,
        kRoomAdded,
        kJoinRequest,
        kLine,
        kPing,
        kFailure,
        kOther
    };
    Kind kind = Kind::kOther;
    // The asker's name, the room's name, the line's text, the ping's token or, at log-on,
    // the message (which may list the rooms).
    std::string_view argument;
};

// The messages one chat protocol needs for logging on, sitting in a room and talking.
class ChatDialect {
  public:
    virtual ~ChatDialect() = default;

    // The byte that ends each received message.
    virtual char terminator() const = 0;
    // True when the room's first member creates it and admits the others.
    virtual bool ownerAdmits() const = 0;
    // True when each user hears of a new room, and may join it only after that: a server of
    // several nodes knows a room made at another node only once it announced it.
    virtual bool announcesRooms() const = 0;

    virtual std::string LogOn(const std::string& name) const = 0;
    virtual std::string CreateRoom(const std::string& room) const = 0;
    virtual std::string JoinRoom(const std::string& room) const = 0;
    virtual std::string Admit(std::string_view joiner) const = 0;
    virtual std::string Say(const std::string& room, const std::string& text) const = 0;
    virtual std::string Pong(std::string_view token) const = 0;

    // True when the log-on's message lists the room.
    virtual bool Lists(std::string_view loggedOn, std::string_view room) const = 0;
    // Reads one message (without its terminator) received by the user of that name.
    virtual ChatEvent Interpret(std::string_view message, std::string_view ownName) const = 0;
};

// "tovrin" or "irc"; nullptr for any other name.
std::unique_ptr<ChatDialect> MakeDialect(std::string_view protocol);
