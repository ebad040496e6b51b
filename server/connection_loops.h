#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "server/connection_loop.h"
#include "server/loop_batches.h"
#include "server/loop_channel.h"
#include "server/mailbox.h"

// The connection loops and the channels the chat state reaches them by. With one thread, the
// one loop runs on the chat state's own event loop and the hand-offs are calls. With more,
// each loop has a thread and an event loop of its own beside the chat state's thread, and the
// batches of each turn go through a mailbox each way.
class ConnectionLoops {
  public:
    ConnectionLoops(asio::io_context& stateLoop, std::size_t threads);
    // Stops the loops' threads; the connections still open are closed.
    ~ConnectionLoops();
    ConnectionLoops(const ConnectionLoops&) = delete;
    ConnectionLoops& operator=(const ConnectionLoops&) = delete;

    // The channel to the loop that serves the next connection, in turn.
    LoopChannel& NextChannel();

    // The threads of their own, or 0 when the loop runs on the chat state's.
    std::size_t threadCount() const;

  private:
    struct Lane;

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t next_ = 0;
};
