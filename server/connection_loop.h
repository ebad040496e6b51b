#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/client_link.h"
#include "server/epoll_set.h"
#include "server/loop_batches.h"
#include "server/socket_connection.h"

// Serves the sockets of its connections on one event loop, as the chat state commands: reads
// a socket when told to and cuts what it holds into messages, and writes what the chat state
// gives each connection, in one write per connection per batch of commands. The events of a
// turn go to the chat state in one batch. Its own epoll set tells it when a full socket can
// take more output.
class ConnectionLoop {
  public:
    using HandEvents = std::function<void(EventBatch& batch)>;

    // handEvents gets the batch of a turn's events and leaves it empty. A loop on a thread of
    // its own hands the events of a batch of commands before it writes; on the chat state's
    // thread they wait until the batch is done, as handing them runs the chat state.
    ConnectionLoop(asio::io_context& loop, HandEvents handEvents, bool handsEventsBeforeWriting);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Runs the batch's commands; what they queue waits for WriteQueued.
    void Apply(const CommandBatch& batch);
    // Writes what the batches applied since the last call queued, one write per connection.
    void WriteQueued();

  private:
    using Clock = std::chrono::steady_clock;

    // A connection whose output is done, until the client closes or its time is up.
    struct Lingering {
        Clock::time_point deadline;
        SocketConnection* connection;
    };

    void RunForInput(const LoopCommand& command);
    void RunForOutput(const CommandBatch& batch, const LoopCommand& command);
    void Adopt(SocketConnection* connection);
    void Read(SocketConnection& connection);
    void Queue(SocketConnection& connection, std::string_view message);
    void QueueToLoggedOn(std::string_view message);
    void QueueToRoom(RoomId room, std::string_view message);
    void Seat(SocketConnection& connection, RoomId room);
    void Unseat(SocketConnection& connection, RoomId room);
    void LoggedOn(SocketConnection& connection);
    void Forget(SocketConnection& connection);
    void Close(SocketConnection& connection);

    void OnWritable(SocketConnection& connection);
    void Write(SocketConnection& connection);
    void ShutDownAfterOutput(SocketConnection& connection);
    void AwaitLingeringDeadline();
    void CutLingering();
    void Finish(SocketConnection& connection);
    void AddEvent(LoopEvent::Kind kind, SocketConnection& connection, std::string_view message);
    void HandEventsSoon();

    asio::io_context& loop_;
    HandEvents handEvents_;
    bool handsEventsBeforeWriting_;
    EpollSet writable_;
    std::unordered_map<SocketConnection*, std::unique_ptr<SocketConnection>> connections_;
    // Every connection lingers for the same time, so the first in line is the first due.
    std::deque<Lingering> lingering_;
    asio::steady_timer closeTimer_;
    std::vector<SocketConnection*> loggedOn_;
    // The connections seated in each room that has some here, in no particular order.
    std::unordered_map<RoomId, std::vector<SocketConnection*>> rooms_;
    std::vector<SocketConnection*> queuedTo_;  // connections given output by the current batch
    std::size_t queuedBytes_ = 0;              // since the queued output was last written
    SocketConnection* reading_ = nullptr;      // while Read runs
    EventBatch events_;
    bool handPosted_ = false;
};
