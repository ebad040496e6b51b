/*
 * Writes records into one payload and reads them back, using length-prefixed fields for the count,
 * the kind and the texts alike. The writer appends without checking the limits. The reader
 * enforces them and drops all records if one is bad, so callers of the writer must stay within
 * them.
 */
#include "server/node_message.h"

#include <charconv>
#include <utility>

namespace {
constexpr std::size_t kMaxLengthDigits = 7;

// Reads one field at the front of the text and moves past it.
std::optional<std::string_view> ReadField(std::string_view& text) {
    const auto colon = text.find(':');
    // Bounds the prefix before it is parsed; the largest allowed length, 131072, needs six digits.
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits) {
        return std::nullopt;
    }
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + colon, length);
    if (error != std::errc() || end != text.data() + colon || length > kMaxNodeFieldLength ||
        length > text.size() - colon - 1) {
        return std::nullopt;
    }
    const std::string_view field = text.substr(colon + 1, length);
    text.remove_prefix(colon + 1 + length);
    return field;
}

std::optional<std::size_t> ReadCount(std::string_view& text) {
    const auto field = ReadField(text);
    std::size_t count = 0;
    if (!field || field->empty() ||
        std::from_chars(field->data(), field->data() + field->size(), count).ptr !=
            field->data() + field->size() ||
        count == 0 || count > kMaxNodeRecordFields + 1) {
        return std::nullopt;
    }
    return count;
}
}  // namespace

// Kind "say" with fields "7" and "hi" becomes "1:33:say1:72:hi": the count 3, then three fields.
void NodeMessageWriter::Add(std::string_view kind, const std::vector<std::string_view>& fields) {
    AddField(std::to_string(fields.size() + 1));
    AddField(kind);
    for (const std::string_view field : fields) {
        AddField(field);
    }
}

void NodeMessageWriter::AddField(std::string_view field) {
    payload_.append(std::to_string(field.size())).push_back(':');
    payload_.append(field);
}

std::string NodeMessageWriter::Take() {
    // The exchange leaves a string that is certainly empty, so the writer can be used again.
    return std::exchange(payload_, std::string());
}

std::optional<std::vector<NodeRecord>> ReadNodeRecords(std::string_view payload) {
    std::vector<NodeRecord> records;
    // An empty payload gives an empty list, not a failure. Kinds and fields are copied, so the
    // records may outlive the payload.
    while (!payload.empty()) {
        const auto count = ReadCount(payload);
        if (!count) {
            return std::nullopt;
        }
        NodeRecord record;
        for (std::size_t i = 0; i < *count; ++i) {
            const auto field = ReadField(payload);
            if (!field) {
                return std::nullopt;
            }
            if (i == 0) {
                record.kind = *field;
            } else {
                record.fields.emplace_back(*field);
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}
