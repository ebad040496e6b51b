/*
 * Decides which registry entries the chat state hears of and which must go from the store. Each
 * event changes the map of its registry and appends to the caller's Outcome; nothing is sent or
 * written here. A slot is either told or held back, and moves from held to told through NodeUp or
 * a newer write by a live node. Clears carry the revision seen, so a later write to the key
 * survives them.
 */
#include "server/registry_mirror.h"

namespace {

RegistryEntry EntryOf(const RegistryValue& value, std::uint64_t revision) {
    return {value.name, value.node, revision};
}

}  // namespace

void RegistryMirror::Loaded(Registry registry, const std::string& key,
                            const std::optional<RegistryValue>& value, std::uint64_t revision,
                            const NodeHeartbeats& nodes, Outcome& outcome) {
    if (!value) {
        return;
    }
    if (!nodes.IsLive(value->node)) {
        outcome.clears.push_back({registry, key, revision});
        return;
    }
    // No start time is needed, because told slots never expire.
    Of(registry)[key] = Slot{EntryOf(*value, revision), true, {}};
    outcome.reports.push_back({registry, key, EntryOf(*value, revision)});
}

void RegistryMirror::Written(Registry registry, const std::string& key,
                             const std::optional<RegistryValue>& value, std::uint64_t revision,
                             const NodeHeartbeats& nodes, Clock::time_point now, Outcome& outcome) {
    Keys& keys = Of(registry);
    const auto held = keys.find(key);
    // Revisions of a key only count upwards: with 12 held, an event with 12 or 9 is dropped.
    if (held != keys.end() && held->second.entry.revision >= revision) {
        return;
    }
    // The new report replaces what was told before, so the old entry needs no withdrawal.
    if (value && nodes.IsLive(value->node)) {
        keys[key] = Slot{EntryOf(*value, revision), true, now};
        outcome.reports.push_back({registry, key, EntryOf(*value, revision)});
        return;
    }
    // The new write ends the old entry even if its writer is unknown, so a told entry is withdrawn
    // before the new one is cleared or held back.
    if (held != keys.end()) {
        Untell(registry, key, held->second, outcome);
        keys.erase(held);
    }
    if (!value) {
        return;
    }
    if (nodes.IsDeclaredDead(value->node)) {
        outcome.clears.push_back({registry, key, revision});
    } else {
        // The writer is neither live nor declared dead; the entry waits untold, and now starts its
        // time limit.
        keys[key] = Slot{EntryOf(*value, revision), false, now};
    }
}

void RegistryMirror::NodeUp(const NodeRef& node, Outcome& outcome) {
    for (std::size_t r = 0; r < keys_.size(); ++r) {
        for (auto& [key, slot] : keys_[r]) {
            // Marking the slot as told keeps a second call for the same node from reporting it
            // again.
            if (!slot.told && slot.entry.node == node) {
                slot.told = true;
                outcome.reports.push_back({static_cast<Registry>(r), key, slot.entry});
            }
        }
    }
}

void RegistryMirror::NodeDown(const NodeRef& node, Outcome& outcome) {
    for (std::size_t r = 0; r < keys_.size(); ++r) {
        std::erase_if(keys_[r], [&](const auto& item) {
            const auto& [key, slot] = item;
            // Told and held entries of the node go alike.
            if (slot.entry.node != node) {
                return false;
            }
            outcome.clears.push_back({static_cast<Registry>(r), key, slot.entry.revision});
            return true;
        });
    }
}

void RegistryMirror::ExpireHeld(Clock::time_point now, Outcome& outcome) {
    for (std::size_t r = 0; r < keys_.size(); ++r) {
        std::erase_if(keys_[r], [&](const auto& item) {
            const auto& [key, slot] = item;
            // An entry exactly kHeldAtMost old is still kept; only an older one goes.
            if (slot.told || now - slot.since <= kHeldAtMost) {
                return false;
            }
            outcome.clears.push_back({static_cast<Registry>(r), key, slot.entry.revision});
            return true;
        });
    }
}

// The chat state is told nothing. The revisions are lost too, so the next event for a key is
// accepted whatever its revision.
void RegistryMirror::Forget() {
    for (Keys& keys : keys_) {
        keys.clear();
    }
}

void RegistryMirror::Untell(Registry registry, const std::string& key, const Slot& slot,
                            Outcome& outcome) {
    // An entry that was held back was never reported, so there is nothing to take back.
    if (slot.told) {
        outcome.reports.push_back({registry, key, std::nullopt});
    }
}
