#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/node_bus.h"

// What the nodes of a service write on the bus, and its strict reading: everything read from
// the bus is checked as client input is, and anything that does not parse is refused whole.
//
// A node id is 1 to 64 of [A-Za-z0-9_-]; an incarnation is a non-zero decimal number without
// leading zeros; a public address is 1 to 19 of [A-Za-z0-9.-]; a name is 1 to kMaxNameLength
// bytes. Fields are separated by line feeds; the last field of a value or an envelope takes
// the rest.

inline constexpr std::size_t kMaxNodeIdLength = 64;
inline constexpr std::size_t kMaxPublicAddressLength = 19;

bool IsValidNodeId(std::string_view id);
bool IsValidPublicAddress(std::string_view address);

// A registry key (a case-folded name, any bytes) in the key alphabet of the store: lower-case
// hexadecimal of its bytes.
std::string EncodeRegistryKey(std::string_view key);
std::optional<std::string> DecodeRegistryKey(std::string_view encoded);

// A registry value: the node holding the key and the name as written. The empty value is a
// cleared key.
struct RegistryValue {
    NodeRef node;
    std::string name;
};
std::string EncodeRegistryValue(const RegistryValue& value);
std::optional<RegistryValue> DecodeRegistryValue(std::string_view encoded);

// A node's heartbeat, or its notice that it leaves.
struct Heartbeat {
    LiveNode node;
    bool leaving = false;
};
std::string EncodeHeartbeat(const Heartbeat& beat);
std::optional<Heartbeat> DecodeHeartbeat(std::string_view encoded);

// A message from node to node: the sender and the incarnation it is meant for, then the
// payload.
struct Envelope {
    NodeRef from;
    std::uint64_t toIncarnation = 0;
    std::string_view payload;
};
std::string EncodeEnvelope(const NodeRef& from, std::uint64_t toIncarnation,
                           std::string_view payload);
std::optional<Envelope> DecodeEnvelope(std::string_view encoded);
