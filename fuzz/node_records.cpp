// Records from another node of the service, as a faulty or hostile node might send them, into
// a node whose users sit in a room with users of that node. Each input is one payload: records
// whose fields are split at bytes 0x01 (records) and 0x02 (fields), the first byte of a record
// choosing its kind; an input starting with 0xff goes as raw bytes instead. After each payload
// the node must still carry a line of its own users' room to every member.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/node_kinds.h"
#include "server/node_message.h"
#include "service_nodes.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr std::string_view kKinds[] = {
    node_kinds::kJoin,      node_kinds::kSay,    node_kinds::kLeave,
    node_kinds::kDeliver,   node_kinds::kSeat,   node_kinds::kWhere,
    node_kinds::kBuddyRoom, node_kinds::kToUser, node_kinds::kBanish,
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string PayloadFrom(std::string_view input) {
    if (!input.empty() && static_cast<unsigned char>(input.front()) == 0xff) {
        return std::string(input.substr(1));
    }
    NodeMessageWriter writer;
    for (const std::string_view record : Split(input, '\x01')) {
        if (record.empty()) {
            continue;
        }
        const auto kind = kKinds[static_cast<unsigned char>(record.front()) % std::size(kKinds)];
        auto fields = Split(record.substr(1), '\x02');
        writer.Add(kind, fields);
    }
    return writer.Take();
}

struct Setting {
    ServiceNodes nodes;
    RecordingClient& ann = nodes.LogOn("a", "ann");
    RecordingClient& bob = nodes.LogOn("b", "bob");

    Setting() {
        ann.Type("3#@&#lobby");
        Require(nodes.RunUntil([&] { return bob.Got("109"); }));
        bob.Type("2#@&#lobby");
        Require(nodes.RunUntil([&] { return ann.Got("111"); }));
        ann.Type("16#@&#YES#@&#bob");
        Require(nodes.RunUntil([&] { return bob.Got("105"); }));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto setting = std::make_unique<Setting>();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    setting->nodes.hub().Inject("b", "a", PayloadFrom(input));
    setting->nodes.Poll();
    RecordingClient& ann = setting->ann;
    if (ann.closed) {
        // A ban from the other node is allowed: the next input starts afresh.
        setting = std::make_unique<Setting>();
        return 0;
    }
    ann.Forget();
    ann.Type("18#@&#ping");
    setting->nodes.Poll();
    Require(ann.Got("113", "113#@&#ann#@&#ping"));
    return 0;
}
