#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/node_bus.h"

// Which of a dead node's keys this survivor clears: the survivors share them by a hash of the
// key, each by its place among them in the order of ids, so that each key is written once
// rather than by every survivor. Survivors that see each other differently for a moment may
// clear a key twice (the writes are conditional) or not at all (a key left behind names a dead
// run: every node passes over it, and a claim takes it).
bool IsOwnShareOfCleanup(std::string_view key, const std::vector<LiveNode>& survivors,
                         const std::string& selfId);
