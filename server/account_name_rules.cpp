#include "server/account_name_rules.h"

#include <algorithm>

#include "protocol/message_codes.h"

namespace {
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}
}  // namespace

bool IsAcceptableName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    if (std::any_of(name.begin(), name.end(), IsControl)) {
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
