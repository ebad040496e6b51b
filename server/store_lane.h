#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/account_store.h"

// Threads that each work through a database connection of their own: as many threads as
// connections, so a job always finds one free. Jobs start in the order they were posted.
class StoreLane {
  public:
    explicit StoreLane(std::vector<std::unique_ptr<AccountStore>> connections)
        : connections_(std::move(connections)), threads_(connections_.size()) {
        for (const auto& connection : connections_) {
            idle_.push_back(connection.get());
        }
    }
    // Runs the jobs still queued, then ends the threads.
    ~StoreLane() { threads_.join(); }
    StoreLane(const StoreLane&) = delete;
    StoreLane& operator=(const StoreLane&) = delete;

    bool empty() const { return connections_.empty(); }

    // work(AccountStore&) runs on one of the threads.
    template <typename Work>
    void Post(Work work) {
        asio::post(threads_, [this, work = std::move(work)]() mutable {
            AccountStore& connection = Take();
            work(connection);
            Give(connection);
        });
    }

  private:
    AccountStore& Take() {
        const std::lock_guard lock(mutex_);
        AccountStore* connection = idle_.back();
        idle_.pop_back();
        return *connection;
    }
    void Give(AccountStore& connection) {
        const std::lock_guard lock(mutex_);
        idle_.push_back(&connection);
    }

    std::vector<std::unique_ptr<AccountStore>> connections_;
    std::mutex mutex_;
    std::vector<AccountStore*> idle_;
    asio::thread_pool threads_;
};
