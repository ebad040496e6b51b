/*
 * Connects the buses of several nodes through one hub that holds the live nodes, the registry
 * entries and a revision counter. The hub's state changes at once, inside the call, while the news
 * is posted to the loop and arrives later. Posted handlers therefore carry copies of the data, but
 * they hold plain pointers to the buses, so a bus must outlive the handlers that run for it.
 */
#include "in_process_bus.h"

#include <algorithm>
#include <asio/post.hpp>
#include <optional>

std::unique_ptr<NodeBus> InProcessHub::Node(const std::string& id, const std::string& address) {
    // The counter gives a node created again under an old id a different NodeRef, so it is not
    // taken for its predecessor.
    static std::uint64_t incarnation = 0;
    return std::make_unique<InProcessBus>(*this, LiveNode{{id, ++incarnation}, address});
}

void InProcessHub::Join(InProcessBus& node) {
    // The newcomer is added after this loop, so it gets no nodeUp for itself. Both sides hear of
    // each other.
    for (InProcessBus* other : nodes_) {
        asio::post(loop_, [other, live = node.node_] { other->events_.nodeUp(live); });
        asio::post(loop_, [&node, live = other->node_] { node.events_.nodeUp(live); });
    }
    nodes_.push_back(&node);
    node.live_ = true;
    // Brings the newcomer up to date with entries written before it joined, posted after the
    // nodeUp events.
    for (const auto& [key, entry] : entries_) {
        asio::post(loop_, [&node, registry = key.first, name = key.second, entry = entry] {
            node.events_.changed(registry, name, &entry);
        });
    }
}

// Tells nobody and keeps the node's entries; Down() is the path that does both. A bus that never
// started or is already down is simply not found.
void InProcessHub::Leave(InProcessBus& node) {
    std::erase(nodes_, &node);
}

InProcessBus* InProcessHub::Live(const std::string& id) {
    const auto found = std::find_if(nodes_.begin(), nodes_.end(),
                                    [&](InProcessBus* node) { return node->node_.ref.id == id; });
    return found == nodes_.end() ? nullptr : *found;
}

void InProcessHub::Down(InProcessBus& node) {
    // Leaving first keeps the lost node from receiving its own nodeDown and the registry changes
    // that follow.
    Leave(node);
    node.live_ = false;
    for (InProcessBus* other : nodes_) {
        asio::post(loop_, [other, ref = node.node_.ref] { other->events_.nodeDown(ref); });
    }
    // Keys are collected first because Clear() erases from entries_, which would invalidate the
    // iterator of a running loop.
    std::vector<std::pair<Registry, std::string>> held;
    for (const auto& [key, entry] : entries_) {
        if (entry.node == node.node_.ref) {
            held.push_back(key);
        }
    }
    for (const auto& [registry, key] : held) {
        Clear(registry, key);
    }
}

void InProcessHub::Kill(const std::string& id) {
    if (InProcessBus* node = Live(id)) {
        Down(*node);
    }
}

void InProcessHub::CutOff(const std::string& id) {
    if (InProcessBus* node = Live(id)) {
        Down(*node);
        asio::post(loop_, [node] { node->events_.cutOff(); });
    }
}

void InProcessHub::Inject(const std::string& from, const std::string& to, std::string payload) {
    InProcessBus* sender = Live(from);
    InProcessBus* receiver = Live(to);
    if (sender && receiver) {
        asio::post(loop_, [receiver, ref = sender->node_.ref, payload = std::move(payload)] {
            receiver->events_.message(ref, payload);
        });
    }
}

void InProcessHub::Write(Registry registry, const std::string& key, RegistryEntry entry) {
    entry.revision = ++revision_;
    entries_[{registry, key}] = entry;
    Publish(registry, key, &entries_[{registry, key}]);
}

void InProcessHub::Clear(Registry registry, const std::string& key) {
    entries_.erase({registry, key});
    // A removal uses up a revision just as a write does.
    ++revision_;
    Publish(registry, key, nullptr);
}

void InProcessHub::Publish(Registry registry, const std::string& key, const RegistryEntry* entry) {
    for (InProcessBus* node : nodes_) {
        // The entry may be overwritten or erased before the handler runs, so each handler owns a
        // copy. The pointer passed to changed() is valid during that call only; null means the key
        // was cleared.
        std::optional<RegistryEntry> copy;
        if (entry) {
            copy = *entry;
        }
        asio::post(loop_, [node, registry, key, copy] {
            node->events_.changed(registry, key, copy ? &*copy : nullptr);
        });
    }
}

InProcessBus::~InProcessBus() {
    hub_.Leave(*this);
}

void InProcessBus::Start(Events events) {
    events_ = std::move(events);
    hub_.Join(*this);
}

std::vector<LiveNode> InProcessBus::LiveNodes() const {
    std::vector<LiveNode> nodes;
    for (const InProcessBus* node : hub_.nodes_) {
        nodes.push_back(node->node_);
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const LiveNode& a, const LiveNode& b) { return a.ref.id < b.ref.id; });
    return nodes;
}

void InProcessBus::Claim(Registry registry, const std::string& key, const std::string& name,
                         std::function<void(bool, std::uint64_t)> done) {
    // Check and write happen in one call, so the first of two claims wins. On a new hub they
    // report (true, 1) and (false, 1): a refused claim gets the hub's current revision. The
    // changed events are posted ahead of done.
    const bool free = live_ && !hub_.entries_.contains({registry, key});
    if (free) {
        hub_.Write(registry, key, {name, node_.ref});
    }
    asio::post(hub_.loop_,
               [done = std::move(done), free, revision = hub_.revision_] { done(free, revision); });
}

void InProcessBus::Put(Registry registry, const std::string& key, const std::string& name) {
    if (live_) {
        // Unlike Claim(), this overwrites an entry that another node holds.
        hub_.Write(registry, key, {name, node_.ref});
    }
}

void InProcessBus::Release(Registry registry, const std::string& key) {
    const auto found = hub_.entries_.find({registry, key});
    // A node can release just what it holds itself, compared by id and incarnation.
    if (live_ && found != hub_.entries_.end() && found->second.node == node_.ref) {
        hub_.Clear(registry, key);
    }
}

void InProcessBus::Send(const NodeRef& to, std::string payload) {
    // Counted before the checks below, so a payload that is then dropped still raises the maximum.
    hub_.largestPayload_ = std::max(hub_.largestPayload_, payload.size());
    InProcessBus* receiver = hub_.Live(to.id);
    // The whole reference must match: a message addressed to an earlier incarnation is dropped,
    // even if its id is live again.
    if (live_ && receiver && receiver->node_.ref == to) {
        asio::post(hub_.loop_, [receiver, from = node_.ref, payload = std::move(payload)] {
            receiver->events_.message(from, payload);
        });
    }
}
