/*
 * Turns node references, registry entries, heartbeats and envelopes into line-feed separated text
 * and back. The encoders join their fields without checking them. The decoders cut fields off the
 * front of a shrinking view, check each one, and return nothing at the first that does not fit.
 * What is left of the view after the fixed fields is the last field, so their order is part of the
 * format and must be the same in both directions.
 */
#include "server/node_bus_codec.h"

#include <algorithm>
#include <charconv>

#include "server/account_name_rules.h"

namespace {

constexpr char kSeparator = '\n';
// The largest 64-bit value, 18446744073709551615, has 20 digits, so a longer field can be refused
// before it is parsed.
constexpr std::size_t kMaxIncarnationDigits = 20;
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kBeat = "beat";
constexpr std::string_view kLeave = "leave";

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Cuts the next field off the front of text; none when no separator is left.
std::optional<std::string_view> TakeField(std::string_view& text) {
    const auto end = text.find(kSeparator);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end + 1);
    return field;
}

// Refusing a leading zero rules out zero itself and gives each incarnation a single spelling: "7"
// is read, "07" and "0" are not.
std::optional<std::uint64_t> ParseIncarnation(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxIncarnationDigits || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits are already checked, so what fails here is overflow: 18446744073709551616 has 20
    // digits but does not fit.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Moves text past both fields even when their contents are then refused, so a caller must give up
// on the input after a failure.
std::optional<NodeRef> TakeNodeRef(std::string_view& text) {
    const auto id = TakeField(text);
    const auto incarnation = TakeField(text);
    if (!id || !incarnation || !IsValidNodeId(*id)) {
        return std::nullopt;
    }
    const auto number = ParseIncarnation(*incarnation);
    if (!number) {
        return std::nullopt;
    }
    return NodeRef{std::string(*id), *number};
}

// The text must hold no line feed, since a reader would end the field there and take the remainder
// for the next one.
std::string Field(std::string_view text) {
    return std::string(text) + kSeparator;
}

std::string Field(std::uint64_t number) {
    return std::to_string(number) + kSeparator;
}

// Gives -1 for anything but 0-9 and a-f. Upper-case digits are refused too, so a key has only one
// encoded form.
int HexValue(char c) {
    const auto at = kHexDigits.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

bool IsValidNodeId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxNodeIdLength &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return IsAsciiLetterOrDigit(c) || c == '_' || c == '-'; });
}

bool IsValidPublicAddress(std::string_view address) {
    return !address.empty() && address.size() <= kMaxPublicAddressLength &&
           std::all_of(address.begin(), address.end(),
                       [](char c) { return IsAsciiLetterOrDigit(c) || c == '.' || c == '-'; });
}

std::string EncodeRegistryKey(std::string_view key) {
    std::string encoded;
    encoded.reserve(key.size() * 2);
    for (const char c : key) {
        // Where char is signed, a byte such as 0xe9 would be negative and give a bad index;
        // unsigned, it splits into 14 and 9, written "e9".
        const auto byte = static_cast<unsigned char>(c);
        encoded += kHexDigits[byte >> 4];
        encoded += kHexDigits[byte & 0x0f];
    }
    return encoded;
}

std::optional<std::string> DecodeRegistryKey(std::string_view encoded) {
    // Two digits stand for one byte, so an odd length cannot be a key and the size limit is twice
    // that of a name.
    if (encoded.empty() || encoded.size() % 2 != 0 || encoded.size() > 2 * kMaxNameLength) {
        return std::nullopt;
    }
    std::string key;
    for (std::size_t i = 0; i < encoded.size(); i += 2) {
        const int high = HexValue(encoded[i]);
        const int low = HexValue(encoded[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        key += static_cast<char>(high << 4 | low);
    }
    return key;
}

std::string EncodeRegistryValue(const RegistryValue& value) {
    return Field(value.node.id) + Field(value.node.incarnation) + value.name;
}

std::optional<RegistryValue> DecodeRegistryValue(std::string_view encoded) {
    auto node = TakeNodeRef(encoded);
    // By now encoded holds only the name, which may itself contain line feeds. A cleared key's
    // empty value already fails in TakeNodeRef and also gives nothing.
    if (!node || encoded.empty() || encoded.size() > kMaxNameLength) {
        return std::nullopt;
    }
    return RegistryValue{std::move(*node), std::string(encoded)};
}

std::string EncodeHeartbeat(const Heartbeat& beat) {
    return Field(beat.leaving ? kLeave : kBeat) + Field(beat.node.ref.id) +
           Field(beat.node.ref.incarnation) + beat.node.publicAddress;
}

std::optional<Heartbeat> DecodeHeartbeat(std::string_view encoded) {
    const auto kind = TakeField(encoded);
    if (!kind || (*kind != kBeat && *kind != kLeave)) {
        return std::nullopt;
    }
    auto node = TakeNodeRef(encoded);
    // The address alphabet has no line feed, so a heartbeat with an extra field is refused here.
    if (!node || !IsValidPublicAddress(encoded)) {
        return std::nullopt;
    }
    return Heartbeat{LiveNode{std::move(*node), std::string(encoded)}, *kind == kLeave};
}

std::string EncodeEnvelope(const NodeRef& from, std::uint64_t toIncarnation,
                           std::string_view payload) {
    const std::string head = Field(from.id) + Field(from.incarnation) + Field(toIncarnation);
    std::string encoded;
    encoded.reserve(head.size() + payload.size());
    encoded.append(head).append(payload);
    return encoded;
}

std::optional<Envelope> DecodeEnvelope(std::string_view encoded) {
    auto from = TakeNodeRef(encoded);
    const auto to = TakeField(encoded);
    if (!from || !to) {
        return std::nullopt;
    }
    const auto toIncarnation = ParseIncarnation(*to);
    if (!toIncarnation) {
        return std::nullopt;
    }
    // The payload is not copied: it points into the caller's buffer, which must outlive the
    // envelope. It may be empty or contain line feeds.
    return Envelope{std::move(*from), *toIncarnation, encoded};
}
