// Bytes in arbitrary chunks through the framer, and every message through the splitting.
// The framer is checked against a plain model of it: the input cut at its zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "protocol/zero_byte_framer.h"

namespace {

// abort() works in builds with NDEBUG too, where assert would vanish, and the fuzzer reports it as
// a crash.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Segments {
    std::vector<std::string> ended;
    std::string rest;
};

// The tail after the last zero byte becomes rest, never an ended piece: "a\0\0b" gives "a" and ""
// as ended and "b" as rest.
Segments CutAtZeroBytes(std::string_view input) {
    Segments segments;
    std::size_t start = 0;
    for (std::size_t end = input.find('\0'); end != std::string_view::npos;
         end = input.find('\0', start)) {
        segments.ended.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    segments.rest = input.substr(start);
    return segments;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : std::string(kFieldSeparator)) + parts[i];
    }
    return text;
}

void CheckSplitting(const std::string& text) {
    const std::vector<std::string> parts = SplitMessage(text);
    for (const auto& part : parts) {
        Require(part.find(kFieldSeparator) == std::string::npos);
    }
    // A separator at the very end starts no part, so joining gives it back only once added.
    const std::string joined = Joined(parts);
    Require(joined == text || joined + std::string(kFieldSeparator) == text);

    const ServerMessage message = ServerMessage::FromText(text);
    Require(message.parts == parts);
    // Runs one index past the last part, where field() must give an empty string.
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        Require(message.field(i) == (i < parts.size() ? parts[i] : std::string()));
    }

    std::string before;
    std::string after;
    // With several separators the cut must fall at the first: before holds none, while after may
    // hold more.
    if (SplitAtFirst(text, kFieldSeparator, before, after)) {
        Require(before.find(kFieldSeparator) == std::string::npos);
        Require(before + std::string(kFieldSeparator) + after == text);
    } else {
        Require(text.find(kFieldSeparator) == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The limit and the chunk sizes follow from the input, so that a finding replays.
    std::minstd_rand random(std::uint32_t(std::hash<std::string_view>{}(input)));
    // Between 1 and twice the input size plus 2: for 10 bytes, 1 to 22, so some runs can drop
    // pieces and others have room for the whole input.
    const std::size_t limit = 1 + random() % (2 * size + 2);

    ZeroByteFramer framer(limit);
    std::vector<std::string> taken;
    std::string message;
    for (std::size_t at = 0; at < size;) {
        const std::size_t chunk = std::min<std::size_t>(size - at, 1 + random() % 64);
        framer.Append(input.substr(at, chunk));
        at += chunk;
        // Emptied after each chunk, so a message split over chunks must be kept by the framer
        // until its zero byte arrives.
        while (framer.Next(message)) {
            Require(message.size() <= limit);
            taken.push_back(message);
        }
    }

    const Segments segments = CutAtZeroBytes(input);
    std::vector<std::string> withinLimit;
    for (const auto& segment : segments.ended) {
        // A piece of exactly limit bytes counts; a longer one must vanish whole without disturbing
        // those after it.
        if (segment.size() <= limit) {
            withinLimit.push_back(segment);
        }
    }
    Require(taken == withinLimit);
    const bool restWithinLimit = segments.rest.size() <= limit;
    // An unfinished piece already over the limit must count as nothing pending.
    Require(framer.pendingSize() == (restWithinLimit ? segments.rest.size() : 0));
    // Byte totals match only if nothing was dropped: "ab\0cd" gives 2 taken and 2 pending, the 4
    // bytes left without the zero.
    if (withinLimit.size() == segments.ended.size() && restWithinLimit) {
        std::string concatenated;
        for (const auto& each : taken) {
            concatenated += each;
        }
        std::string withoutZeroBytes(input);
        std::erase(withoutZeroBytes, '\0');
        Require(concatenated.size() + framer.pendingSize() == withoutZeroBytes.size());
        Require(withoutZeroBytes.starts_with(concatenated));
    }

    for (const auto& each : taken) {
        CheckSplitting(each);
    }
    // The raw input is split too, zero bytes and all, whatever its length against the limit.
    CheckSplitting(std::string(input));
    return 0;
}
