/*
 * Decides whether this node clears a key: the key's hash modulo the number of survivors must equal
 * the node's own place among them.
 */
#include "server/cleanup_share.h"

#include <cstdint>

namespace {

// FNV-1a: the same on every node, whatever its build.
std::uint64_t StableHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    return hash;
}

}  // namespace

bool IsOwnShareOfCleanup(std::string_view key, const std::vector<LiveNode>& survivors,
                         const std::string& selfId) {
    for (std::size_t place = 0; place < survivors.size(); ++place) {
        if (survivors[place].ref.id == selfId) {
            // Of three survivors, a hash of 7 picks place 1, as 7 % 3 = 1.
            return StableHash(key) % survivors.size() == place;
        }
    }
    // A node not in the list clears nothing; an empty list ends here too, before any division.
    return false;
}
