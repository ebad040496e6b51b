#include <gtest/gtest.h>

#include "server/nats_connection.h"

namespace {

TEST(NatsConnection, TheLogShowsNoCredentialsOfAServersUrl) {
    EXPECT_EQ(WithoutCredentials("nats://tovrin:secret@10.0.0.1:4222"),
              "nats://****@10.0.0.1:4222");
    EXPECT_EQ(WithoutCredentials("nats://token@h:4222"), "nats://****@h:4222");
    EXPECT_EQ(WithoutCredentials("nats://10.0.0.1:4222"), "nats://10.0.0.1:4222");
}

}  // namespace
