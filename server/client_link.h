#pragma once

#include <string>
#include <string_view>

// What the chat service needs of one client connection.
class ClientLink {
  public:
    virtual ~ClientLink() = default;

    // Queues one message; the zero byte that ends it is added here.
    virtual void Send(std::string_view message) = 0;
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
