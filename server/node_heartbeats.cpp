/*
 * Keeps a table of the other nodes' current runs, by node id, and a bounded memory of runs that
 * ended. Heartbeats add or refresh entries, while a leave notice, a new incarnation or a timeout
 * removes them and buries the run. This node is held apart in self_ and never enters the table.
 */
#include "server/node_heartbeats.h"

#include "server/bus_drop_log.h"

namespace {

// Runs remembered as dead; the oldest are forgotten beyond this, long after any late
// heartbeat of theirs could arrive.
constexpr std::size_t kMostRemembered = 4096;

}  // namespace

NodeHeartbeats::Change NodeHeartbeats::Heard(const Heartbeat& beat, Clock::time_point now) {
    const NodeRef& ref = beat.node.ref;
    if (ref.id == self_.ref.id) {
        // This node's own beats are ignored, and so are those of its runs buried by Rejoin; any
        // other incarnation means a second process uses the id.
        if (ref.incarnation != self_.ref.incarnation && !IsDeclaredDead(ref)) {
            LogDroppedFromBus("heartbeat", "another node uses this node's id " + ref.id);
            idTakenElsewhere_ = true;
        }
        return {};
    }
    if (IsDeclaredDead(ref)) {
        return {};
    }
    Change change;
    auto known = others_.find(ref.id);
    // With run 5 known and a beat from run 9, run 5 is reported down and buried before 9 is added.
    // If that beat is a leave notice, 9 is buried as well and never reported up.
    if (known != others_.end() && known->second.node.ref != ref) {
        change.down = known->second.node.ref;
        Bury(known->second.node.ref);
        others_.erase(known);
        // The erased iterator is no longer valid, and the leave branch below tests it.
        known = others_.end();
    }
    if (beat.leaving) {
        if (known != others_.end()) {
            change.down = ref;
            others_.erase(known);
        }
        // Buried even if it was never in the table, so that a delayed beat cannot bring it up
        // after its leave notice.
        Bury(ref);
        return change;
    }
    // For a known run this changes nothing, so only the time is refreshed and the details of its
    // first beat stay.
    const auto [entry, added] = others_.try_emplace(ref.id, HeardFrom{beat.node, now});
    entry->second.last = now;
    if (added) {
        change.up = beat.node;
    }
    return change;
}

void NodeHeartbeats::HeardBeforeJoining(const Heartbeat& beat) {
    if (beat.node.ref.id == self_.ref.id && beat.node.ref.incarnation != self_.ref.incarnation) {
        idTakenElsewhere_ = true;
    }
}

std::vector<NodeRef> NodeHeartbeats::Expire(Clock::time_point now) {
    std::vector<NodeRef> expired;
    for (auto node = others_.begin(); node != others_.end();) {
        // A node silent for exactly three seconds is still live.
        if (now - node->second.last > kDeadAfter) {
            expired.push_back(node->second.node.ref);
            Bury(node->second.node.ref);
            node = others_.erase(node);
        } else {
            ++node;
        }
    }
    return expired;
}

bool NodeHeartbeats::IsLive(const NodeRef& node) const {
    if (node == self_.ref) {
        return true;
    }
    const auto known = others_.find(node.id);
    return known != others_.end() && known->second.node.ref == node;
}

bool NodeHeartbeats::IsDeclaredDead(const NodeRef& node) const {
    return dead_.contains({node.id, node.incarnation});
}

std::vector<LiveNode> NodeHeartbeats::Live() const {
    std::vector<LiveNode> live;
    bool selfAdded = false;
    for (const auto& [id, heard] : others_) {
        // The map is sorted by id, so this node goes in before the first greater one: "b" among
        // "a" and "c" gives a, b, c.
        if (!selfAdded && self_.ref.id < id) {
            live.push_back(self_);
            selfAdded = true;
        }
        live.push_back(heard.node);
    }
    if (!selfAdded) {
        live.push_back(self_);
    }
    return live;
}

void NodeHeartbeats::Rejoin(LiveNode self) {
    // Must come before self_ is replaced, or the new run would be buried. The other nodes are not
    // buried, so their next beats report them up again.
    Bury(self_.ref);
    others_.clear();
    self_ = std::move(self);
}

void NodeHeartbeats::Bury(const NodeRef& node) {
    // A run already buried is not queued twice, which keeps the set and the queue equal; otherwise
    // dropping the oldest could forget a run still queued.
    if (!dead_.insert({node.id, node.incarnation}).second) {
        return;
    }
    deadInOrder_.emplace_back(node.id, node.incarnation);
    if (deadInOrder_.size() > kMostRemembered) {
        dead_.erase(deadInOrder_.front());
        deadInOrder_.pop_front();
    }
}
