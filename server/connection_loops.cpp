/*
 * Gives the chat state's commands to the lane that serves the socket and brings the events of
 * every lane back to the one order_. A Read is noted in order_ and put in the lane's channel; the
 * channel's batch reaches the lane's loop by a direct call or through the commands mailbox, and
 * the loop's events return to order_.Arrived under the lane's index. Lanes are made in the
 * constructor alone, so an index stays valid. The room counts change along with each seat command
 * and decide which lanes a room message goes to.
 */
#include "server/connection_loops.h"

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <optional>
#include <span>
#include <thread>

#include "server/client_connection.h"
#include "server/connection_loop.h"
#include "server/mailbox.h"

// One connection loop and the channel to it: on the chat state's event loop, or on a thread of
// its own with its own event loop and the two mailboxes.
struct ConnectionLoops::Lane {
    // The loop on the chat state's event loop; the hand-offs are calls.
    Lane(asio::io_context& stateLoop, InputOrder& order)
        : loop(std::make_unique<ConnectionLoop>(
              stateLoop, [&order](EventBatch& batch) { order.Arrived(0, batch); },
              /*handsEventsBeforeWriting=*/false)),
          channel(stateLoop, [this](CommandBatch& batch) {
              loop->Apply(batch);
              loop->WriteQueued();
              batch.clear();
          }) {}

    // The loop on a thread and an event loop of its own.
    Lane(asio::io_context& stateLoop, InputOrder& order, std::size_t index)
        : ownLoop(std::make_unique<asio::io_context>(1)),
          keepRunning(asio::make_work_guard(*ownLoop)),
          events(
              std::make_unique<Mailbox<EventBatch>>(stateLoop,
                                                    [&order, index](std::span<EventBatch> batches) {
                                                        for (EventBatch& batch : batches) {
                                                            order.Arrived(index, batch);
                                                        }
                                                    })),
          commands(std::make_unique<Mailbox<CommandBatch>>(*ownLoop,
                                                           [this](std::span<CommandBatch> batches) {
                                                               for (const CommandBatch& batch :
                                                                    batches) {
                                                                   loop->Apply(batch);
                                                               }
                                                               // Comes after all the waiting batches, so a
                                                               // connection given output by three of them still
                                                               // gets it in one write, unless the loop's queue
                                                               // limit forces an earlier one.
                                                               loop->WriteQueued();
                                                           })),
          loop(std::make_unique<ConnectionLoop>(
              *ownLoop, [this](EventBatch& batch) { events->Put(batch); },
              /*handsEventsBeforeWriting=*/true)),
          channel(stateLoop, [this](CommandBatch& batch) { commands->Put(batch); }),
          thread([this] { ownLoop->run(); }) {}

    // stop() makes run() return although the work guard still stands. The join has to come before
    // the members are destroyed, as the thread uses them. A lane on the chat state's loop has no
    // thread and skips both.
    ~Lane() {
        if (thread.joinable()) {
            ownLoop->stop();
            thread.join();
        }
    }

    // Declared before the connection loop, which keeps a reference to it and a timer on it, so
    // that it outlives both.
    std::unique_ptr<asio::io_context> ownLoop;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::unique_ptr<Mailbox<EventBatch>> events;
    std::unique_ptr<Mailbox<CommandBatch>> commands;
    std::unique_ptr<ConnectionLoop> loop;
    LoopChannel channel;
    // Declared last, so the thread starts once everything its handlers use is built.
    std::thread thread;
};

ConnectionLoops::ConnectionLoops(asio::io_context& stateLoop, std::size_t threads)
    : order_(threads), input_(stateLoop, [](void* connection, std::uint32_t) {
          static_cast<ClientConnection*>(connection)->OnReadable();
      }) {
    if (threads <= 1) {
        lanes_.push_back(std::make_unique<Lane>(stateLoop, order_));
        return;
    }
    for (std::size_t i = 0; i < threads; ++i) {
        lanes_.push_back(std::make_unique<Lane>(stateLoop, order_, i));
    }
}

ConnectionLoops::~ConnectionLoops() = default;

std::size_t ConnectionLoops::NextLoop() {
    const std::size_t loop = next_;
    // With 3 lanes the calls return 0, 1, 2, 0 and so on.
    next_ = (next_ + 1) % lanes_.size();
    return loop;
}

LoopChannel& ConnectionLoops::channel(std::size_t loop) {
    return lanes_[loop]->channel;
}

bool ConnectionLoops::WatchInput(int fd, ClientConnection& connection) {
    return input_.Add(fd, EPOLLIN | EPOLLRDHUP, &connection);
}

void ConnectionLoops::Read(std::size_t loop, SocketConnection* socket) {
    // Noted before the command goes out, so order_ already knows of the read when the loop's
    // events for it arrive.
    order_.Asked(loop);
    lanes_[loop]->channel.Read(socket);
}

void ConnectionLoops::ToAllLoggedOn(const SharedMessage& message) {
    for (const auto& lane : lanes_) {
        lane->channel.OutputToLoggedOn(message);
    }
}

void ConnectionLoops::Seat(std::size_t loop, SocketConnection* socket, RoomId room) {
    // A room's first seat creates one zero count per lane: with 3 lanes, a first seat on loop 1
    // gives 0, 1, 0.
    ++seatedPerLoop_.try_emplace(room, lanes_.size(), 0).first->second[loop];
    lanes_[loop]->channel.Seat(socket, room);
}

void ConnectionLoops::Unseat(std::size_t loop, SocketConnection* socket, RoomId room) {
    const auto found = seatedPerLoop_.find(room);
    auto& seated = found->second;
    --seated[loop];
    // The room's entry goes with its last seat on any lane, so ToRoom then returns at once. Each
    // call must match an earlier Seat for the same room and loop.
    if (std::all_of(seated.begin(), seated.end(), [](std::uint32_t count) { return count == 0; })) {
        seatedPerLoop_.erase(found);
    }
    lanes_[loop]->channel.Unseat(socket, room);
}

void ConnectionLoops::ToRoom(RoomId room, const SharedMessage& message) {
    const auto found = seatedPerLoop_.find(room);
    if (found == seatedPerLoop_.end()) {
        return;
    }
    for (std::size_t loop = 0; loop < lanes_.size(); ++loop) {
        if (found->second[loop] > 0) {
            lanes_[loop]->channel.OutputToRoom(room, message);
        }
    }
}

std::size_t ConnectionLoops::threadCount() const {
    // Lanes are all of one kind, so the first tells for all: 4 threads give 4, and 1 gives 0.
    return lanes_.front()->ownLoop ? lanes_.size() : 0;
}
