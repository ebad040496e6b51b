#pragma once

#include <sys/epoll.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <functional>

// An epoll set of sockets served by an Asio event loop, which watches the set as one
// descriptor: each turn takes up to 1,024 ready sockets at once (Asio alone hands at most 128
// per wait). While a turn found something, the next one comes right after the handlers it
// woke; otherwise the loop waits for the set again.
class EpollSet {
  public:
    static constexpr int kMaxReadyPerTurn = 1024;
    using OnReady = std::function<void(void* item, std::uint32_t events)>;

    // Throws std::system_error when no epoll set can be made.
    EpollSet(asio::io_context& loop, OnReady onReady);
    EpollSet(const EpollSet&) = delete;
    EpollSet& operator=(const EpollSet&) = delete;

    // Watches the socket for the events (edge-triggered); onReady gets the item. A closed
    // socket leaves the set by itself.
    bool Add(int fd, std::uint32_t events, void* item);

  private:
    void AwaitReady();
    void Turn();

    asio::io_context& loop_;
    OnReady onReady_;
    asio::posix::stream_descriptor set_;
    std::array<epoll_event, kMaxReadyPerTurn> ready_{};
};
