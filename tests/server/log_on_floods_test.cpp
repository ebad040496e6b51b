#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {
const QString kFlooder = QStringLiteral("127.0.0.2");
const QByteArray kWrongPasswordLine = "wrong password";
}  // namespace

TEST_F(TovrinTest, TenFailedLogOnsRefuseTheirAddressEvenTheRightPassword) {
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    auto guesser = Connect(kFlooder);
    for (int attempt = 0; attempt < 9; ++attempt) {
        EXPECT_EQ(guesser->LogOn("ann", "guess"), std::vector<std::string>{"1006"});
    }
    EXPECT_EQ(guesser->LogOn("nobody", "guess"), std::vector<std::string>{"1006"});
    EXPECT_EQ(guesser->LogOn("ann", "pw"), std::vector<std::string>{"1006"});
    EXPECT_EQ(Connect(kFlooder)->LogOn("ann", "pw"), std::vector<std::string>{"1006"});
    EXPECT_EQ(Connect()->LogOn("ann", "pw").back(), "001");
    guesser.reset();
    server_->Stop();
    EXPECT_TRUE(server_->log().contains("too many failed log-ons from 127.0.0.2"));
}

// With the production hash cost, so that checks take long enough to queue up.
TEST_F(TovrinTest, WrongPasswordsFromOneAddressDoNotQueueAheadOfOthers) {
    StartServer({"--password-hash-cost", "interactive"});
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    constexpr int kFloodSize = 12;
    std::vector<std::unique_ptr<ChatTestClient>> flood;
    for (int i = 0; i < kFloodSize; ++i) {
        flood.push_back(Connect(kFlooder));
        flood.back()->Send("1#@&#ann:guess");
    }
    ASSERT_TRUE(server_->WaitForLog(kWrongPasswordLine));

    EXPECT_EQ(Connect()->LogOn("ann", "pw").back(), "001");
    const auto refusedBefore = server_->log().count(kWrongPasswordLine);
    EXPECT_LE(refusedBefore, kFloodSize / 2) << refusedBefore;
    for (auto& guesser : flood) {
        EXPECT_EQ(guesser->Next(), "1006");
    }
}
