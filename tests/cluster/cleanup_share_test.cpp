/*
 * Checks that nodes which hold the same list of survivors divide a dead node's keys among them
 * without talking: each key falls to exactly one, and the shares are roughly even.
 */
#include <gtest/gtest.h>

#include "server/cleanup_share.h"

namespace {

TEST(CleanupShare, SurvivorsWhoAgreeClearEachKeyOnceAndShareTheKeys) {
    const std::vector<LiveNode> survivors = {
        {{"a", 1}, "10.0.0.1"}, {{"b", 1}, "10.0.0.2"}, {{"c", 1}, "10.0.0.3"}};
    std::vector<int> cleared(survivors.size(), 0);
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "user" + std::to_string(i);
        int clearers = 0;
        for (std::size_t s = 0; s < survivors.size(); ++s) {
            if (IsOwnShareOfCleanup(key, survivors, survivors[s].ref.id)) {
                ++clearers;
                ++cleared[s];
            }
        }
        ASSERT_EQ(clearers, 1) << key;
    }
    for (const int share : cleared) {
        // An even split would be 1000 of the 3000 keys each; 800 leaves room for chance.
        EXPECT_GT(share, 800);
    }
    EXPECT_TRUE(IsOwnShareOfCleanup("any", {survivors[0]}, "a"));
    EXPECT_FALSE(IsOwnShareOfCleanup("any", survivors, "not-a-survivor"));
}

}  // namespace
