#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kMaxNameLength = 32;

// Account and room names: 1 to 32 bytes, none of the protocol's separators (":", "#@&#",
// "<CF>", "!(^)!") and no control characters, so a name always travels as one field.
bool IsAcceptableName(std::string_view name);
