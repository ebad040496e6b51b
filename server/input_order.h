#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "server/loop_batches.h"

// Hands the clients' messages to the chat state in the order their sockets were found
// readable, whichever connection loop read them and whenever its batch arrives, so that with
// several loops the chat state sees the same order of events as with one: a client's close
// comes before a message another client sent after it. Each read asked of a loop has its
// place in line; what a loop reports outside any read (a socket it cut off) is handed on as it
// comes, after that loop's earlier reads.
class InputOrder {
  public:
    explicit InputOrder(std::size_t loops) : loops_(loops) {}

    // A read has been asked of the loop; its messages come after those of every earlier read.
    void Asked(std::size_t loop) { line_.push_back(static_cast<std::uint32_t>(loop)); }
    // Takes the loop's batch, leaving it empty, and delivers every event now in turn.
    void Arrived(std::size_t loop, EventBatch& batch);

  private:
    struct Arrivals {
        std::deque<EventBatch> batches;
        std::size_t next = 0;       // the first undelivered event of the first batch
        std::size_t readsDone = 0;  // whole reads among the batches
    };

    void DeliverInTurn();
    void DeliverCutOffs(Arrivals& arrivals);
    void DeliverOneRead(Arrivals& arrivals);
    static void Deliver(const EventBatch& batch, const LoopEvent& event);
    static void Advance(Arrivals& arrivals);

    std::vector<Arrivals> loops_;
    std::deque<std::uint32_t> line_;  // the loop of each read asked and not yet delivered
};
