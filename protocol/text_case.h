#pragma once

#include <string>
#include <string_view>

// Names, codes and text commands are compared ignoring ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
