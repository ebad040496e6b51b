#include "server/account_name_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "protocol/message_codes.h"

namespace {

// Unicode's format characters (category Cf): bidirectional overrides and isolates,
// zero-width characters, invisible operators, tags and the like.
constexpr std::array<std::pair<char32_t, char32_t>, 21> kFormatCharacters = {{
    {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

bool IsControlOrFormat(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
        return true;
    }
    return std::any_of(kFormatCharacters.begin(), kFormatCharacters.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// The length of the UTF-8 sequence that starts with this byte; 0 when no sequence can.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xc2) {  // a continuation byte, or the start of an overlong two-byte form
        return 0;
    }
    return lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;
}

// Takes one UTF-8 sequence off the front of text; nothing when it is not valid UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::optional<char32_t> TakeCharacter(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || text.size() < length) {
        return std::nullopt;
    }
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3f);
    }
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return c;
}

bool IsPrintableUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto c = TakeCharacter(text);
        if (!c || IsControlOrFormat(*c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsAcceptableName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || !IsPrintableUtf8(name)) {
        return false;
    }
    for (const std::string_view separator :
         {std::string_view(":"), kFieldSeparator, kBuddyStateSeparator, kMemberAddressSeparator}) {
        if (name.find(separator) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}
