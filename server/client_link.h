#pragma once

#include <memory>
#include <string>
#include <string_view>

// One message as it goes on the wire, its zero byte included: composed once and shared by the
// output queue of every client it is sent to.
using SharedMessage = std::shared_ptr<const std::string>;

inline SharedMessage FrameMessage(std::string_view message) {
    auto framed = std::make_shared<std::string>();
    framed->reserve(message.size() + 1);
    framed->append(message).push_back('\0');
    return framed;
}

// What the chat service needs of one client connection.
class ClientLink {
  public:
    virtual ~ClientLink() = default;

    // Queues one framed message; queued output is written once per event-loop turn.
    virtual void Send(SharedMessage message) = 0;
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
};
