/*
 * Collects records per node id and hands them to the bus as whole payloads, either when one grows
 * large or in a flush posted to the event loop. Deliveries of one message are held back as a
 * client list and become a record only when something else must follow, the list is full or a
 * flush comes.
 */
#include "server/node_outbox.h"

#include <asio/post.hpp>

#include "server/node_kinds.h"

namespace {
// A payload is sent once it holds this much, so that with the largest record (a 64 KiB line
// for 4,095 clients) it stays well under the bus's largest message (1 MiB).
constexpr std::size_t kPayloadToSendAtOnce = 256 * 1024;
}  // namespace

NodeOutbox::Pending& NodeOutbox::For(const NodeRef& to) {
    Pending& pending = pending_[to.id];
    // A new entry, or one for another run of the same node, starts empty, so records meant for the
    // earlier run are dropped.
    if (pending.to != to) {
        pending = Pending{to, {}, {}, {}};
    }
    // One flush is posted however many records follow. The handler uses this object, which must
    // still exist when it runs.
    if (!flushQueued_) {
        flushQueued_ = true;
        asio::post(loop_, [this] {
            flushQueued_ = false;
            Flush();
        });
    }
    return pending;
}

void NodeOutbox::Add(const NodeRef& to, std::string_view kind,
                     const std::vector<std::string_view>& fields) {
    Pending& pending = For(to);
    // Deliveries gathered earlier must be written first, or this record would overtake them.
    CloseDeliveries(pending);
    pending.writer.Add(kind, fields);
    SendIfLarge(pending);
}

void NodeOutbox::Deliver(const NodeRef& to, std::string_view clientRef,
                         const SharedMessage& message) {
    Pending& pending = For(to);
    if (pending.message != message) {
        CloseDeliveries(pending);
        SendIfLarge(pending);
        pending.message = message;
    }
    pending.clientRefs.emplace_back(clientRef);
    // The message takes one field, so 4,095 clients fill the 4,096 a reader accepts.
    if (pending.clientRefs.size() == kMaxNodeRecordFields - 1) {
        CloseDeliveries(pending);
        SendIfLarge(pending);
    }
}

void NodeOutbox::CloseDeliveries(Pending& pending) {
    if (!pending.message) {
        return;
    }
    // The message goes without the zero byte that ends it on the wire.
    std::vector<std::string_view> fields{
        std::string_view(*pending.message).substr(0, pending.message->size() - 1)};
    fields.insert(fields.end(), pending.clientRefs.begin(), pending.clientRefs.end());
    // The fields are views into the message and the client list, so both may be cleared only after
    // this.
    pending.writer.Add(node_kinds::kDeliver, fields);
    pending.message.reset();
    pending.clientRefs.clear();
}

void NodeOutbox::SendIfLarge(Pending& pending) {
    if (pending.writer.size() >= kPayloadToSendAtOnce) {
        bus_.Send(pending.to, pending.writer.Take());
    }
}

void NodeOutbox::Forget(const NodeRef& node) {
    const auto found = pending_.find(node.id);
    // The incarnation must match too, so that news of an old run's end does not drop what waits
    // for its successor.
    if (found != pending_.end() && found->second.to == node) {
        pending_.erase(found);
    }
}

void NodeOutbox::Flush() {
    for (auto& [id, pending] : pending_) {
        CloseDeliveries(pending);
        if (!pending.writer.empty()) {
            bus_.Send(pending.to, pending.writer.Take());
        }
    }
    pending_.clear();
}
