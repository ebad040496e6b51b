#include <gtest/gtest.h>

#include <chrono>

#include "server/server_options.h"

// A person signing up fills in a form on a connection that has not logged on yet.
TEST(ServerOptions, ByDefaultAConnectionHasTenMinutesToLogOnOrSignUp) {
    using std::chrono::seconds;
    EXPECT_EQ(ParseServerOptions({}).options->logOnTimeout, std::chrono::minutes(10));
    EXPECT_EQ(ParseServerOptions({"--log-on-timeout", "5"}).options->logOnTimeout, seconds(5));
    EXPECT_FALSE(ParseServerOptions({"--log-on-timeout", "0"}).options);
    EXPECT_NE(ParseServerOptions({"--help"}).message.find("(default 600)"), std::string::npos);
}
