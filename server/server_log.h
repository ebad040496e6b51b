#pragma once

#include <string>
#include <string_view>

// One line on stderr, stamped with the UTC time.
void LogEvent(std::string_view text);

// Client-supplied text made safe for one log line: control bytes become '?' and long text is
// cut, so a name can neither forge log lines nor flood the log.
std::string Printable(std::string_view text);
