#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/node_bus.h"
#include "server/node_bus_codec.h"

// Who is live, from the heartbeats heard: a node is live from its first heartbeat and dead
// after kDeadAfter without one, or at once when it says it leaves. A run declared dead stays
// dead: a late heartbeat of that incarnation (one held in a buffer through a reconnect, say)
// does not bring it back, as its entries are being cleared.
class NodeHeartbeats {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kDeadAfter = std::chrono::seconds(3);

    // What one heartbeat changed: a run that ended (the node came back with a new
    // incarnation, or left) and one that began.
    struct Change {
        std::optional<NodeRef> down;
        std::optional<LiveNode> up;
    };

    explicit NodeHeartbeats(LiveNode self) : self_(std::move(self)) {}

    Change Heard(const Heartbeat& beat, Clock::time_point now);
    // A beat heard before this node announced itself: only whether it names this node's id.
    void HeardBeforeJoining(const Heartbeat& beat);
    // The nodes not heard from for kDeadAfter, now dead.
    std::vector<NodeRef> Expire(Clock::time_point now);
    bool IsLive(const NodeRef& node) const;
    bool IsDeclaredDead(const NodeRef& node) const;
    // Every live node, this one included, by id.
    std::vector<LiveNode> Live() const;
    const LiveNode& self() const { return self_; }
    // Whether a live run of another process has been heard under this node's id.
    bool idTakenElsewhere() const { return idTakenElsewhere_; }
    // Forgets every other node, for a new run of this one; its own earlier run is dead.
    void Rejoin(LiveNode self);

  private:
    struct HeardFrom {
        LiveNode node;
        Clock::time_point last;
    };

    void Bury(const NodeRef& node);

    LiveNode self_;
    bool idTakenElsewhere_ = false;
    std::map<std::string, HeardFrom> others_;
    std::set<std::pair<std::string, std::uint64_t>> dead_;
    std::deque<std::pair<std::string, std::uint64_t>> deadInOrder_;
};
