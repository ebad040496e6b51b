#pragma once

#include <string_view>

// Logs something refused from the bus (a malformed heartbeat, value or message) in one line,
// at most one line per kind every ten seconds, so that a flood of garbage cannot flood the log;
// the next line says how many were dropped in between. Safe from any thread.
void LogDroppedFromBus(std::string_view kind, std::string_view detail);
