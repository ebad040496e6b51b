/*
 * Cuts a received text into parts, code first, and lets callers read a part by position without
 * checking how many arrived.
 */
#include "protocol/server_message.h"

#include "protocol/message_codes.h"

std::vector<std::string> SplitMessage(std::string_view text) {
    std::vector<std::string> parts;
    // For "a#@&#" the first pass stores "a" and removes five characters; nothing is left, so no
    // empty part follows.
    while (!text.empty()) {
        const auto separator = text.find(kFieldSeparator);
        if (separator == std::string_view::npos) {
            parts.emplace_back(text);
            break;
        }
        parts.emplace_back(text.substr(0, separator));
        text.remove_prefix(separator + kFieldSeparator.size());
    }
    return parts;
}

ServerMessage ServerMessage::FromText(std::string_view text) {
    ServerMessage message;
    message.parts = SplitMessage(text);
    return message;
}

const std::string& ServerMessage::field(std::size_t n) const {
    // The method returns a reference, so the empty string must outlive the call.
    static const std::string kEmpty;
    return n < parts.size() ? parts[n] : kEmpty;
}

bool SplitAtFirst(std::string_view text, std::string_view separator, std::string& before,
                  std::string& after) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
        // Both outputs keep their old values here.
        return false;
    }
    before = text.substr(0, at);
    after = text.substr(at + separator.size());
    return true;
}
