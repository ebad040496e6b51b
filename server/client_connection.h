#pragma once

#include <array>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "protocol/zero_byte_framer.h"
#include "server/chat_service.h"
#include "server/client_link.h"

// One client's TCP connection: zero-byte framing in, a bounded queue of messages out. Until
// the client has logged on, its messages are short and it has a time limit to log on in.
class ClientConnection : public ClientLink, public std::enable_shared_from_this<ClientConnection> {
  public:
    static constexpr std::size_t kMaxMessageLength = 64 * 1024;
    static constexpr std::size_t kMaxMessageLengthBeforeLogOn = 4 * 1024;
    // A client that lets this much output pile up is not reading; it is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;

    ClientConnection(asio::ip::tcp::socket socket, ChatService& service,
                     std::chrono::seconds logOnTimeout,
                     std::function<void(ClientConnection*)> finished);

    void Start();

    void Send(std::string_view message) override;
    void Close() override;
    void PauseInput() override { ++pauses_; }
    void ResumeInput() override;
    void LoggedOn() override;
    const std::string& peerAddress() const override { return peerAddress_; }

  private:
    void CloseUnlessLoggedOn(const std::error_code& error);
    void ReadMore();
    void OnRead(const std::error_code& error, std::size_t size);
    void DeliverMessages();
    void WriteQueued();
    void OnWritten(const std::error_code& error);
    void ShutDownAfterOutput();
    void Drop();
    void Finish();

    asio::ip::tcp::socket socket_;
    asio::steady_timer closeTimer_;
    asio::steady_timer logOnTimer_;
    std::chrono::seconds logOnTimeout_;
    bool loggedOn_ = false;
    ChatService& service_;
    std::function<void(ClientConnection*)> finished_;
    std::string peerAddress_;
    ClientId id_ = 0;

    ZeroByteFramer framer_{kMaxMessageLengthBeforeLogOn};
    std::array<char, 16 * 1024> readBuffer_{};
    bool reading_ = false;
    int pauses_ = 0;

    std::deque<std::string> queued_;
    std::deque<std::string> writing_;
    std::size_t queuedBytes_ = 0;

    bool closing_ = false;
    bool done_ = false;
};
