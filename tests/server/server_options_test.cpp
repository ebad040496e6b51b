#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/server_options.h"

// A person signing up fills in a form on a connection that has not logged on yet.
TEST(ServerOptions, ByDefaultAConnectionHasTenMinutesToLogOnOrSignUp) {
    using std::chrono::seconds;
    EXPECT_EQ(ParseServerOptions({}).options->logOnTimeout, std::chrono::minutes(10));
    EXPECT_EQ(ParseServerOptions({"--log-on-timeout", "5"}).options->logOnTimeout, seconds(5));
    EXPECT_FALSE(ParseServerOptions({"--log-on-timeout", "0"}).options);
    EXPECT_NE(ParseServerOptions({"--help"}).message.find("(default 600)"), std::string::npos);
}

TEST(ServerOptions, ThreadsDefaultToTheCoresUpToEightAndTakeOneToSixtyFour) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(ParseServerOptions({}).options->threads, std::min<std::size_t>(cores, 8));
    EXPECT_EQ(ParseServerOptions({"--threads", "1"}).options->threads, 1u);
    EXPECT_EQ(ParseServerOptions({"--threads", "64"}).options->threads, 64u);
    for (const char* refused : {"0", "65", "-1", "four", ""}) {
        EXPECT_FALSE(ParseServerOptions({"--threads", refused}).options) << refused;
    }
}
