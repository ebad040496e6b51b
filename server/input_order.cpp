/*
 * Merges the batches of several loops into one order by walking a line of loop numbers, one for
 * each read asked. Arrived stores a batch and counts its finished reads; DeliverInTurn then takes
 * reads off the line while the loop at its head has a whole one. Before each such step it hands on
 * the cut-offs standing first in any loop's batches.
 */
#include "server/input_order.h"

#include "server/client_connection.h"

void InputOrder::Arrived(std::size_t loop, EventBatch& batch) {
    Arrivals& arrivals = loops_[loop];
    for (const LoopEvent& event : batch.items) {
        arrivals.readsDone += event.kind == LoopEvent::Kind::kReadDone ? 1 : 0;
    }
    arrivals.batches.push_back(std::move(batch));
    batch.clear();
    DeliverInTurn();
}

void InputOrder::DeliverInTurn() {
    for (;;) {
        for (Arrivals& arrivals : loops_) {
            DeliverCutOffs(arrivals);
        }
        // A slow loop holds up the others: with 0, 1 in line and only loop 1's read in, no read is
        // delivered until loop 0's arrives.
        if (line_.empty() || loops_[line_.front()].readsDone == 0) {
            return;
        }
        Arrivals& arrivals = loops_[line_.front()];
        line_.pop_front();
        --arrivals.readsDone;
        DeliverOneRead(arrivals);
    }
}

// A read's events come whole in one batch, so an event at the front is either the start of a
// read or a cut-off.
void InputOrder::DeliverCutOffs(Arrivals& arrivals) {
    while (!arrivals.batches.empty()) {
        const EventBatch& batch = arrivals.batches.front();
        const LoopEvent& event = batch.items[arrivals.next];
        if (event.kind != LoopEvent::Kind::kCutOff) {
            return;
        }
        Deliver(batch, event);
        Advance(arrivals);
    }
}

void InputOrder::DeliverOneRead(Arrivals& arrivals) {
    for (;;) {
        const EventBatch& batch = arrivals.batches.front();
        const LoopEvent& event = batch.items[arrivals.next];
        // Read before Advance, which may pop the batch that event points into.
        const bool last = event.kind == LoopEvent::Kind::kReadDone;
        if (!last) {
            Deliver(batch, event);
        }
        Advance(arrivals);
        if (last) {
            return;
        }
    }
}

void InputOrder::Deliver(const EventBatch& batch, const LoopEvent& event) {
    if (event.kind == LoopEvent::Kind::kMessage) {
        event.connection->Receive(batch.BytesOf(event));
    } else {
        event.connection->Finished();
    }
}

// Steps past the first undelivered event; a batch left behind is dropped.
void InputOrder::Advance(Arrivals& arrivals) {
    if (++arrivals.next == arrivals.batches.front().items.size()) {
        arrivals.batches.pop_front();
        arrivals.next = 0;
    }
}
