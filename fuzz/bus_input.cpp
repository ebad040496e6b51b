// What a node reads from the bus, as a faulty or hostile program on it might write it: each
// input is records split at byte 0x01, the first byte of a record choosing how it is read
// (a heartbeat, a registry key and value in the first snapshot or later, a message envelope,
// or time passing). Whatever parses must encode back to the same bytes, and the entries the
// chat state is told of, less those of nodes it was told are down, must belong to live nodes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "server/node_bus_codec.h"
#include "server/node_heartbeats.h"
#include "server/registry_mirror.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

using Told = std::map<std::pair<Registry, std::string>, RegistryEntry>;

// What the chat state holds after the bus's reports, as ChatService keeps it.
void Apply(const RegistryMirror::Outcome& outcome, Told& told) {
    for (const auto& report : outcome.reports) {
        if (report.entry) {
            told[{report.registry, report.key}] = *report.entry;
        } else {
            told.erase({report.registry, report.key});
        }
    }
}

void Drop(const NodeRef& down, Told& told) {
    std::erase_if(told, [&](const auto& item) { return item.second.node == down; });
}

std::optional<RegistryValue> ReadValue(std::string_view record) {
    const auto value = DecodeRegistryValue(record);
    if (value) {
        Require(EncodeRegistryValue(*value) == record);
        Require(IsValidNodeId(value->node.id) && value->node.incarnation != 0);
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    NodeHeartbeats nodes(LiveNode{{"self", 1}, "127.0.0.1"});
    RegistryMirror mirror;
    Told told;
    auto now = NodeHeartbeats::Clock::time_point{};
    std::uint64_t revision = 0;
    for (std::size_t start = 0; start < input.size();) {
        const auto end = std::min(input.find('\x01', start), input.size());
        const std::string_view record = input.substr(start, end - start);
        start = end + 1;
        if (record.empty()) {
            continue;
        }
        const char kind = record.front();
        const std::string_view body = record.substr(1);
        RegistryMirror::Outcome outcome;
        if (kind == 'h') {
            if (const auto beat = DecodeHeartbeat(body)) {
                Require(EncodeHeartbeat(*beat) == body);
                const auto change = nodes.Heard(*beat, now);
                if (change.down) {
                    Drop(*change.down, told);
                    mirror.NodeDown(*change.down, outcome);
                }
                if (change.up) {
                    mirror.NodeUp(change.up->ref, outcome);
                }
            }
        } else if (kind == 'l' || kind == 'w') {
            const auto split = body.find('=');
            const auto key = DecodeRegistryKey(body.substr(0, split));
            if (key) {
                Require(EncodeRegistryKey(*key) == body.substr(0, split));
                const auto value = split == std::string_view::npos
                                       ? std::nullopt
                                       : ReadValue(body.substr(split + 1));
                if (kind == 'l') {
                    mirror.Loaded(Registry::kOnline, *key, value, ++revision, nodes, outcome);
                } else {
                    mirror.Written(Registry::kRooms, *key, value, ++revision, nodes, now, outcome);
                }
            }
        } else if (kind == 'm') {
            if (const auto envelope = DecodeEnvelope(body)) {
                Require(EncodeEnvelope(envelope->from, envelope->toIncarnation,
                                       envelope->payload) == body);
            }
        } else if (kind == 't') {
            now += std::chrono::milliseconds(
                static_cast<unsigned char>(body.empty() ? 0 : body[0]) * 40);
            for (const NodeRef& down : nodes.Expire(now)) {
                Drop(down, told);
                mirror.NodeDown(down, outcome);
            }
            mirror.ExpireHeld(now, outcome);
        }
        Apply(outcome, told);
        for (const auto& [where, entry] : told) {
            Require(nodes.IsLive(entry.node));
        }
    }
    return 0;
}
