#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kMaxNameLength = 32;

// Account and room names: 1 to 32 bytes of valid UTF-8, none of the protocol's separators
// (":", "#@&#", "<CF>", "!(^)!") so that a name always travels as one field, and no control
// or format characters, so that no name can reorder or hide the text shown beside it.
bool IsAcceptableName(std::string_view name);
