#pragma once

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <functional>

// A few threads for the slow password hashes, so the event loop never waits for one.
// Work runs on a worker; its completion runs back on the event loop.
class HashWorkers {
  public:
    HashWorkers(asio::io_context& loop, std::size_t threads)
        : loop_(loop), threads_(threads), pool_(threads) {}
    ~HashWorkers() { pool_.join(); }
    HashWorkers(const HashWorkers&) = delete;
    HashWorkers& operator=(const HashWorkers&) = delete;

    std::size_t threads() const { return threads_; }
    void Run(std::function<void()> work, std::function<void()> done);

  private:
    asio::io_context& loop_;
    std::size_t threads_;
    asio::thread_pool pool_;
};
