#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/message_codes.h"

// One message as it goes on the wire, its zero byte included: composed once and shared by the
// output queue of every client it is sent to.
using SharedMessage = std::shared_ptr<const std::string>;

// A room's number, never reused while the server runs.
using RoomId = std::uint64_t;

inline SharedMessage FrameMessage(std::string_view message) {
    auto framed = std::make_shared<std::string>();
    framed->reserve(message.size() + 1);
    framed->append(message).push_back('\0');
    return framed;
}

// The message of the code and fields, composed straight into its frame.
inline SharedMessage FrameFields(std::string_view code,
                                 std::initializer_list<std::string_view> fields) {
    std::size_t size = code.size() + 1;
    for (const std::string_view field : fields) {
        size += kFieldSeparator.size() + field.size();
    }
    auto framed = std::make_shared<std::string>();
    framed->reserve(size);
    framed->append(code);
    for (const std::string_view field : fields) {
        framed->append(kFieldSeparator).append(field);
    }
    framed->push_back('\0');
    return framed;
}

// What the chat service needs of one client connection.
class ClientLink {
  public:
    virtual ~ClientLink() = default;

    // Queues one framed message; queued output is written once per event-loop turn.
    virtual void Send(const SharedMessage& message) = 0;
    // Queues one message; the zero byte that ends it is added here.
    void Send(std::string_view message) { Send(FrameMessage(message)); }
    // Closes once the queued messages are written; no further message is handled.
    virtual void Close() = 0;
    // Stops handing over received messages until ResumeInput (while a password is checked or
    // the database answers). Pauses nest: input flows again once each has been resumed.
    virtual void PauseInput() = 0;
    virtual void ResumeInput() = 0;
    // The client has logged on: the limits of a connection that has not (its time-out and the
    // short message limit) no longer hold.
    virtual void LoggedOn() = 0;
    // The peer's address as this server sees it: the member address other clients get.
    virtual const std::string& peerAddress() const = 0;
    // Seats the link among the members that hear the room through the room fan-out, when its
    // connection can; false when the room sends to it one by one.
    virtual bool EnterFanOut(RoomId /*room*/) { return false; }
    // Leaves the room it entered by EnterFanOut.
    virtual void LeaveFanOut(RoomId /*room*/) {}
};
