#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {
const QString kOtherAddress = QStringLiteral("127.0.0.2");

// A sign-up message of exactly the given length, e-mail text filling the rest.
std::string SignUpMessageOfLength(const std::string& name, std::size_t length) {
    const std::string start = "1002#@&#" + name + ":pw#@&#";
    return start + std::string(length - start.size(), 'e');
}
}  // namespace

TEST_F(TovrinTest, AConnectionThatDoesNotLogOnInTimeIsClosed) {
    StartServer({"--log-on-timeout", "1"});
    auto member = LoggedOn("ann");
    auto idle = Connect();
    EXPECT_TRUE(idle->WaitForClose());
    EXPECT_TRUE(member->connected());
    EXPECT_TRUE(member->Drain().empty());
}

TEST_F(TovrinTest, ConnectionsFromOneAddressAreCapped) {
    StartServer({"--max-connections-per-address", "2"});
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    auto first = Connect();
    auto second = Connect();
    EXPECT_TRUE(Connect()->WaitForClose());
    EXPECT_EQ(Connect(kOtherAddress)->LogOn("ann", "pw").back(), "001");
    EXPECT_EQ(second->LogOn("ann", "pw").back(), "001");

    first.reset();
    bool servedAgain = false;
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        const auto greeting = Connect()->LogOn("ann", "pw");
        servedAgain = !greeting.empty() && greeting.back() == "001";
    }
    EXPECT_TRUE(servedAgain);
}

TEST_F(TovrinTest, BeforeLogOnAMessageMayHoldFourKibibytes) {
    auto client = Connect();
    client->Send(SignUpMessageOfLength("toolong", 4097));
    client->Send(SignUpMessageOfLength("longest", 4096));
    EXPECT_EQ(client->Next(), "390");
    EXPECT_EQ(Connect()->LogOn("toolong", "pw"), std::vector<std::string>{"1006"});
    EXPECT_EQ(Connect()->LogOn("longest", "pw").back(), "001");
}
