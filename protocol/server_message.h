#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a message text at every "#@&#": "a#@&##@&#b" gives a, "", b; "a#@&#" gives a alone;
// "#@&#a" gives "", a; an empty text gives no parts.
std::vector<std::string> SplitMessage(std::string_view text);

// One received message: the code first, then the fields.
struct ServerMessage {
    static ServerMessage FromText(std::string_view text);

    // Part n of the message; the empty string for a part the message does not carry.
    const std::string& field(std::size_t n) const;
    const std::string& code() const { return field(0); }
    bool empty() const { return parts.empty(); }

    std::vector<std::string> parts;
};

// Splits "<before><separator><after>" at the first separator; false when it holds none.
bool SplitAtFirst(std::string_view text, std::string_view separator, std::string& before,
                  std::string& after);
