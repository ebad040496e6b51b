#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/chat_service.h"
#include "server/client_link.h"
#include "server/connection_loops.h"
#include "server/loop_channel.h"
#include "server/socket_connection.h"

// One client's connection as the chat state sees it. Its socket is served by a connection
// loop (SocketConnection), perhaps on another thread; this side hands the client's messages to
// the chat service, in order, holding them while its input is paused, and passes what the
// service sends to the loop. Until the client has logged on it has a time limit to log on in.
class ClientConnection : public ClientLink, public std::enable_shared_from_this<ClientConnection> {
  public:
    // Takes the connected socket, which Start hands to that connection loop.
    ClientConnection(asio::io_context& stateLoop, int fd, std::string peerAddress,
                     ConnectionLoops& loops, std::size_t loop, ChatService& service,
                     std::chrono::seconds logOnTimeout,
                     std::function<void(ClientConnection*)> finished);
    ~ClientConnection() override;
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    void Start();

    using ClientLink::Send;
    void Send(const SharedMessage& message) override;
    void Close() override;
    void PauseInput() override;
    void ResumeInput() override;
    void LoggedOn() override;
    const std::string& peerAddress() const override { return peerAddress_; }
    bool EnterFanOut(RoomId room) override;
    void LeaveFanOut(RoomId room) override;
    bool loggedOn() const { return loggedOn_; }
    // Closes at once, without writing what is queued; no further message is handled.
    void Drop();

    // More input has arrived: it is read now, or once the input is no longer paused.
    void OnReadable();
    // From the connection loop: a message the client sent.
    void Receive(std::string_view message);
    // From the connection loop: the socket has closed.
    void Finished();

  private:
    void CloseUnlessLoggedOn(const std::error_code& error);
    void DeliverHeld();

    ConnectionLoops& loops_;
    std::size_t loop_;
    LoopChannel& channel_;
    ChatService& service_;
    std::function<void(ClientConnection*)> finished_;
    std::string peerAddress_;
    int fd_;
    ClientId id_ = 0;
    SocketConnection* socket_ = nullptr;  // made by Start, the loop's until released
    asio::steady_timer logOnTimer_;
    std::chrono::seconds logOnTimeout_;
    bool loggedOn_ = false;

    int pauses_ = 0;
    bool unread_ = false;  // input arrived while paused
    // Messages that arrived while the input was paused, from heldNext_ on not yet handled.
    std::vector<std::string> held_;
    std::size_t heldNext_ = 0;

    bool closing_ = false;
    bool done_ = false;
};
