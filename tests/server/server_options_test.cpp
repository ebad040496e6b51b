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

TEST(ServerOptions, ANodeOfAServiceNeedsItsNameTheSharedDatabaseAndAnAddressForClients) {
    const std::vector<std::string> node = {
        "--database-url", "postgresql://db/tovrin",
        "--cluster",      "nats://10.0.0.1:4222,nats://10.0.0.2:4222",
        "--node-id",      "node-1"};
    const auto parsed = ParseServerOptions(node);
    ASSERT_TRUE(parsed.options) << parsed.message;
    EXPECT_EQ(parsed.options->clusterUrls,
              (std::vector<std::string>{"nats://10.0.0.1:4222", "nats://10.0.0.2:4222"}));
    EXPECT_EQ(parsed.options->nodeId, "node-1");
    EXPECT_EQ(parsed.options->publicAddress, "127.0.0.1") << "the listen address by default";

    auto withPublic = node;
    withPublic.insert(withPublic.end(),
                      {"--listen", "0.0.0.0", "--public-address", "chat.example"});
    EXPECT_EQ(ParseServerOptions(withPublic).options->publicAddress, "chat.example");
    EXPECT_TRUE(ParseServerOptions({}).options->clusterUrls.empty());

    const std::vector<std::vector<std::string>> refused = {
        {"--cluster", "nats://10.0.0.1:4222", "--node-id", "n"},  // no shared database
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://10.0.0.1:4222"},
        {"--database-url", "postgresql://db/tovrin", "--node-id", "n"},
        {"--public-address", "chat.example"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://h:1", "--node-id", "n",
         "--listen", "0.0.0.0"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "http://h:1", "--node-id", "n"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", ",", "--node-id", "n"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://h:1", "--node-id",
         "node.1"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://h:1", "--node-id",
         std::string(65, 'n')},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://h:1", "--node-id", "n",
         "--public-address", "a-very-long-hostname.example"},
        {"--database-url", "postgresql://db/tovrin", "--cluster", "nats://h:1", "--node-id", "n",
         "--public-address", "host:7069"},
    };
    for (const auto& arguments : refused) {
        std::string line;
        for (const auto& argument : arguments) {
            line += argument + " ";
        }
        EXPECT_FALSE(ParseServerOptions(arguments).options) << line;
    }
}
