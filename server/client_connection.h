#pragma once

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

// One client's TCP connection: zero-byte framing in, a bounded queue of shared messages out.
// Reads go through one buffer shared by every connection, so an idle connection holds none;
// the output queued during one event-loop turn leaves in one gathered write. Until the client
// has logged on, its messages are short and it has a time limit to log on in.
class ClientConnection : public ClientLink, public std::enable_shared_from_this<ClientConnection> {
  public:
    static constexpr std::size_t kMaxMessageLength = 64 * 1024;
    static constexpr std::size_t kMaxMessageLengthBeforeLogOn = 4 * 1024;
    // A client that lets this much output pile up is not reading; it is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;
    // Messages gathered into one write; the most one system call takes.
    static constexpr std::size_t kMaxGatheredMessages = 64;
    // Messages this short are copied into a batch of the connection's own: a pointer per
    // notice costs more than its bytes, and the socket takes one long buffer faster than
    // many tiny ones.
    static constexpr std::size_t kMaxCopiedLength = 64;
    static constexpr std::size_t kMaxBatchLength = 16 * 1024;

    ClientConnection(asio::ip::tcp::socket socket, ChatService& service,
                     std::chrono::seconds logOnTimeout,
                     std::function<void(ClientConnection*)> finished);

    void Start();

    using ClientLink::Send;
    void Send(const SharedMessage& message) override;
    void Close() override;
    void PauseInput() override { ++pauses_; }
    void ResumeInput() override;
    void LoggedOn() override;
    const std::string& peerAddress() const override { return peerAddress_; }
    bool loggedOn() const { return loggedOn_; }
    // Closes at once, without writing what is queued.
    void Drop();

  private:
    void CloseUnlessLoggedOn(const std::error_code& error);
    void ReadMore();
    void OnReadable(const std::error_code& error);
    void DeliverMessages();
    void ScheduleFlush();
    void Flush();
    void AwaitWritable();
    void Queue(const SharedMessage& message);
    void Consume(std::size_t written);
    void ShutDownAfterOutput();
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
    bool reading_ = false;
    int pauses_ = 0;

    std::deque<SharedMessage> queued_;
    std::size_t frontWritten_ = 0;        // bytes of the first queued message already written
    std::shared_ptr<std::string> batch_;  // the last queued entry, while it is our own batch
    std::size_t queuedBytes_ = 0;
    bool flushPosted_ = false;
    bool awaitingWritable_ = false;

    bool closing_ = false;
    bool done_ = false;
};
