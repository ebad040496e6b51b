#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "server/account_store.h"
#include "server/server_log.h"

// The database's own thread, so that no write (and no wait for a lock another process holds)
// stalls the event loop. Jobs run there one after another in the order they were queued; the
// answer of each runs back on the event loop, after the job's writes have committed.
class StoreThread {
  public:
    StoreThread(asio::io_context& loop, AccountStore& store)
        : loop_(loop), store_(store), thread_(1) {}
    // Runs the jobs still queued, then ends the thread.
    ~StoreThread() { thread_.join(); }
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // job(AccountStore&) runs on the store thread and returns a value; done(std::optional of
    // that value) runs on the event loop, with no value when the job failed. The log then says
    // which task (as in "cannot " + task) failed and why.
    template <typename Job, typename Done>
    void Run(std::string task, Job job, Done done) {
        asio::post(thread_, [this, task = std::move(task), job = std::move(job),
                             done = std::move(done)]() mutable {
            auto result = Attempt(task, job);
            asio::post(loop_, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

  private:
    template <typename Job>
    auto Attempt(const std::string& task, Job& job)
        -> std::optional<std::invoke_result_t<Job&, AccountStore&>> {
        try {
            return job(store_);
        } catch (const std::exception& error) {
            LogEvent("database: cannot " + task + ": " + error.what());
            return std::nullopt;
        }
    }

    asio::io_context& loop_;
    AccountStore& store_;
    asio::thread_pool thread_;
};
