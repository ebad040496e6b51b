#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/node_bus.h"
#include "server/node_bus_codec.h"
#include "server/node_heartbeats.h"

// This node's copy of the two registries, as the store's watchers deliver them, and what of it
// the chat state is told: entries of live nodes only. An entry of a node declared dead, or of
// one not live when the first snapshot was read (left from an earlier run), is cleared in the
// store, each only if nobody has written the key since. An entry written by a node not heard
// from yet is held back until its first heartbeat, and cleared when none comes in time.
class RegistryMirror {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kHeldAtMost = NodeHeartbeats::kDeadAfter;

    // What the chat state is told: an entry written, or the key cleared (no entry).
    struct Report {
        Registry registry;
        std::string key;
        std::optional<RegistryEntry> entry;
    };
    // A key to clear in the store if its revision is still this one.
    struct StaleEntry {
        Registry registry;
        std::string key;
        std::uint64_t revision = 0;
    };
    struct Outcome {
        std::vector<Report> reports;
        std::vector<StaleEntry> clears;
    };

    // A key as the first snapshot holds it (no value: cleared).
    void Loaded(Registry registry, const std::string& key,
                const std::optional<RegistryValue>& value, std::uint64_t revision,
                const NodeHeartbeats& nodes, Outcome& outcome);
    // A key written after the snapshot; a revision of the key seen already (the bucket read
    // anew) changes nothing.
    void Written(Registry registry, const std::string& key,
                 const std::optional<RegistryValue>& value, std::uint64_t revision,
                 const NodeHeartbeats& nodes, Clock::time_point now, Outcome& outcome);
    // The entries held back for this node are told.
    void NodeUp(const NodeRef& node, Outcome& outcome);
    // The node's entries are cleared in the store and forgotten here, untold: the chat state
    // drops them itself on the node's nodeDown.
    void NodeDown(const NodeRef& node, Outcome& outcome);
    // Entries held back for longer than kHeldAtMost are cleared.
    void ExpireHeld(Clock::time_point now, Outcome& outcome);
    void Forget();

  private:
    struct Slot {
        RegistryEntry entry;
        bool told = false;
        Clock::time_point since;
    };
    using Keys = std::unordered_map<std::string, Slot>;

    Keys& Of(Registry registry) { return keys_[static_cast<std::size_t>(registry)]; }
    static void Untell(Registry registry, const std::string& key, const Slot& slot,
                       Outcome& outcome);

    std::array<Keys, 2> keys_;
};
