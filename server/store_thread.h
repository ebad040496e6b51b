#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "server/account_store.h"
#include "server/server_log.h"
#include "server/store_lane.h"

// The database's own threads, so that no write (and no wait for a lock another process holds)
// stalls the event loop. A job that takes AccountReads& only reads and runs on a reader, so a
// log-on never waits behind a write; a job that takes AccountStore& runs on a writer. The
// answer of each job runs back on the event loop, after the job's writes have committed.
class StoreThread {
  public:
    StoreThread(asio::io_context& loop, StoreConnections connections)
        : loop_(loop),
          writers_(std::move(connections.writers)),
          readers_(std::move(connections.readers)) {}
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // job(AccountReads&) or job(AccountStore&) runs on a store thread and returns a value;
    // done(std::optional of that value) runs on the event loop, with no value when the job
    // failed. The log then says which task (as in "cannot " + task) failed and why. A write
    // that has waited longer than kStoreLockTimeout for a free writer fails without running.
    template <typename Job, typename Done>
    void Run(std::string task, Job job, Done done) {
        constexpr bool readsOnly = std::is_invocable_v<Job&, AccountReads&>;
        StoreLane& lane = readsOnly && !readers_.empty() ? readers_ : writers_;
        const auto queued = std::chrono::steady_clock::now();
        lane.Post([this, queued, task = std::move(task), job = std::move(job),
                   done = std::move(done)](AccountStore& store) mutable {
            auto result = Attempt(task, store, [&](AccountStore& connection) {
                if (!readsOnly && std::chrono::steady_clock::now() - queued > kStoreLockTimeout) {
                    throw std::runtime_error("waited too long behind other writes");
                }
                return job(connection);
            });
            asio::post(loop_, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

  private:
    template <typename Job>
    static auto Attempt(const std::string& task, AccountStore& store, Job job)
        -> std::optional<std::invoke_result_t<Job&, AccountStore&>> {
        try {
            return job(store);
        } catch (const std::exception& error) {
            LogEvent("database: cannot " + task + ": " + error.what());
            return std::nullopt;
        }
    }

    asio::io_context& loop_;
    // Declared last, so their threads finish the queued jobs before anything else goes.
    StoreLane writers_;
    StoreLane readers_;
};
