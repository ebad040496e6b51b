#pragma once

#include <sys/epoll.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/loop_batches.h"
#include "server/socket_connection.h"

// Serves the sockets of its connections on one event loop: reads what they send and cuts it
// into messages, writes what the chat state gives them. The sockets are in an epoll set of
// its own, which the event loop watches as one descriptor; each turn takes up to 1,024 ready
// sockets and reads each once. The events of a turn go to the chat state in one batch; the
// output of a batch of commands leaves in one write per connection.
class ConnectionLoop {
  public:
    using HandEvents = std::function<void(EventBatch& batch)>;

    // handEvents gets the batch of a turn's events and leaves it empty.
    ConnectionLoop(asio::io_context& loop, HandEvents handEvents);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Runs the batch's commands, then writes what they queued.
    void Apply(const CommandBatch& batch);

  private:
    static constexpr int kMaxReadyPerTurn = 1024;
    using Clock = std::chrono::steady_clock;

    // A connection whose output is done, until the client closes or its time is up.
    struct Lingering {
        Clock::time_point deadline;
        SocketConnection* connection;
    };

    void Run(const CommandBatch& batch, const LoopCommand& command);
    void Adopt(SocketConnection* connection);
    void Queue(SocketConnection& connection, std::string_view message);
    void Close(SocketConnection& connection);
    void SetInputHeld(SocketConnection& connection, bool held);

    void AwaitReady();
    void Turn();
    void OnReady(SocketConnection& connection, std::uint32_t events);
    void Read(SocketConnection& connection);
    void WriteQueued();
    void Write(SocketConnection& connection);
    void ShutDownAfterOutput(SocketConnection& connection);
    void AwaitLingeringDeadline();
    void CutLingering();
    void Finish(SocketConnection& connection);
    void Watch(SocketConnection& connection);
    void AddEvent(LoopEvent::Kind kind, SocketConnection& connection, std::string_view message);
    void HandEventsSoon();

    asio::io_context& loop_;
    HandEvents handEvents_;
    asio::posix::stream_descriptor readySet_;  // the epoll set, seen by the event loop
    std::array<epoll_event, kMaxReadyPerTurn> ready_{};
    std::unordered_map<SocketConnection*, std::unique_ptr<SocketConnection>> connections_;
    // Every connection lingers for the same time, so the first in line is the first due.
    std::deque<Lingering> lingering_;
    asio::steady_timer closeTimer_;
    std::vector<SocketConnection*> queuedTo_;  // connections given output by the current batch
    EventBatch events_;
    bool handPosted_ = false;
};
