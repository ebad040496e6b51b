#include "server/connection_loops.h"

#include <optional>
#include <span>

#include "server/client_connection.h"

namespace {
// Runs on the chat state's thread.
void Deliver(const EventBatch& batch) {
    for (const LoopEvent& event : batch.events) {
        if (event.kind == LoopEvent::Kind::kMessage) {
            event.connection->Receive(batch.BytesOf(event));
        } else {
            event.connection->Finished();
        }
    }
}
}  // namespace

// One connection loop and the channel to it: on the chat state's event loop, or on a thread of
// its own with its own event loop and the two mailboxes.
struct ConnectionLoops::Lane {
    struct OwnThread {};

    // The loop on the chat state's event loop; the hand-offs are calls.
    explicit Lane(asio::io_context& stateLoop)
        : loop(std::make_unique<ConnectionLoop>(stateLoop,
                                                [](EventBatch& batch) {
                                                    Deliver(batch);
                                                    batch.clear();
                                                })),
          channel(stateLoop, [this](CommandBatch& batch) {
              loop->Apply(batch);
              batch.clear();
          }) {}

    // The loop on a thread and an event loop of its own.
    Lane(asio::io_context& stateLoop, OwnThread)
        : ownLoop(std::make_unique<asio::io_context>(1)),
          keepRunning(asio::make_work_guard(*ownLoop)),
          events(std::make_unique<Mailbox<EventBatch>>(
              stateLoop,
              [](std::span<EventBatch> batches) {
                  for (const EventBatch& batch : batches) {
                      Deliver(batch);
                  }
              })),
          commands(std::make_unique<Mailbox<CommandBatch>>(
              *ownLoop,
              [this](std::span<CommandBatch> batches) {
                  for (const CommandBatch& batch : batches) {
                      loop->Apply(batch);
                  }
              })),
          loop(std::make_unique<ConnectionLoop>(
              *ownLoop, [this](EventBatch& batch) { events->Put(batch); })),
          channel(stateLoop, [this](CommandBatch& batch) { commands->Put(batch); }),
          thread([this] { ownLoop->run(); }) {}

    ~Lane() {
        if (thread.joinable()) {
            ownLoop->stop();
            thread.join();
        }
    }

    std::unique_ptr<asio::io_context> ownLoop;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::unique_ptr<Mailbox<EventBatch>> events;
    std::unique_ptr<Mailbox<CommandBatch>> commands;
    std::unique_ptr<ConnectionLoop> loop;
    LoopChannel channel;
    std::thread thread;
};

ConnectionLoops::ConnectionLoops(asio::io_context& stateLoop, std::size_t threads) {
    if (threads <= 1) {
        lanes_.push_back(std::make_unique<Lane>(stateLoop));
        return;
    }
    for (std::size_t i = 0; i < threads; ++i) {
        lanes_.push_back(std::make_unique<Lane>(stateLoop, Lane::OwnThread{}));
    }
}

ConnectionLoops::~ConnectionLoops() = default;

LoopChannel& ConnectionLoops::NextChannel() {
    LoopChannel& channel = lanes_[next_]->channel;
    next_ = (next_ + 1) % lanes_.size();
    return channel;
}

std::size_t ConnectionLoops::threadCount() const {
    return lanes_.front()->ownLoop ? lanes_.size() : 0;
}
