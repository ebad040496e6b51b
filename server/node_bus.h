#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One run of one node: a node that restarts, or rejoins after it was cut off, comes back with
// a new incarnation, so that what others hold of its earlier run can be told apart.
struct NodeRef {
    std::string id;
    std::uint64_t incarnation = 0;

    bool operator==(const NodeRef&) const = default;
};

struct LiveNode {
    NodeRef ref;
    std::string publicAddress;  // what clients reach this node at
};

// A value of a shared registry: a user online at a node, or a room homed at a node. The key is
// the case-folded name; the entry keeps the name as it was written.
struct RegistryEntry {
    std::string name;
    NodeRef node;
    std::uint64_t revision = 0;  // grows with every write to the registry
};

enum class Registry { kOnline, kRooms };

// What the nodes of one chat service share: who is live, two registries (who is online where,
// which room is homed where) and messages from node to node. Every event is handed over on the
// chat state's event loop, in the order the bus saw it.
//
// The bus reports only what live nodes hold: entries of a node it has not heard from, or one it
// has declared dead, are neither reported nor kept; it clears a dead node's entries itself,
// each only if nobody has written it since.
class NodeBus {
  public:
    struct Events {
        std::function<void(const LiveNode&)> nodeUp;
        // A node stopped beating, or left; its users, rooms and messages are gone.
        std::function<void(const NodeRef&)> nodeDown;
        // An entry of a live node written (entry set) or cleared (entry null); this node's own
        // writes come back here too.
        std::function<void(Registry, const std::string& key, const RegistryEntry* entry)> changed;
        std::function<void(const NodeRef& from, std::string_view payload)> message;
        // This node lost the bus for too long: others consider it dead. It must close its own
        // clients; it rejoins as a fresh node (a new incarnation) once the bus is back, and
        // reports every live node and entry again.
        std::function<void()> cutOff;
    };

    virtual ~NodeBus() = default;

    // Joins the service: returns once this node is announced and every live node and entry it
    // found has been handed over (as nodeUp and changed events, still to run on the loop).
    // Throws std::runtime_error when no bus server can be reached.
    virtual void Start(Events events) = 0;
    virtual const NodeRef& self() const = 0;
    // Every live node, this one included, in a stable order (by id).
    virtual std::vector<LiveNode> LiveNodes() const = 0;
    // False from the moment this node can no longer be sure the others count it live (the bus
    // lost for longer than the grace, or the process stopped that long); then cutOff follows.
    // Checked before each client message is handled.
    virtual bool StillLive() = 0;

    // Writes the key as this node's only when it is not taken; done(true) when it was written.
    virtual void Claim(Registry registry, const std::string& key, const std::string& name,
                       std::function<void(bool claimed, std::uint64_t revision)> done) = 0;
    // Writes the key as this node's, whoever held it.
    virtual void Put(Registry registry, const std::string& key, const std::string& name) = 0;
    // Clears the key if this node's own last write is still what it holds.
    virtual void Release(Registry registry, const std::string& key) = 0;

    // To one live node; messages from one node to another arrive in the order they were sent.
    virtual void Send(const NodeRef& to, std::string payload) = 0;
};
