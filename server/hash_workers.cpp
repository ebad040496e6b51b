/*
 * Chains two posts: the pool runs the work, and its return queues the completion on the loop.
 */
#include "server/hash_workers.h"

#include <asio/post.hpp>

void HashWorkers::Run(std::function<void()> work, std::function<void()> done) {
    asio::post(pool_, [this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        asio::post(loop_, std::move(done));
    });
}
