#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include "server_fixture.h"

namespace {
const QString kFlooder = QStringLiteral("127.0.0.2");
const QByteArray kWrongPasswordLine = "wrong password";

// Each guesser is refused. The server checks the queued guesses one at a time, in the order
// it read them, not the order of this list: on a loaded machine one can come many seconds
// after the one before it here, so all share one generous deadline.
void ExpectEachRefused(const std::vector<std::unique_ptr<ChatTestClient>>& guessers) {
    const QDeadlineTimer deadline(60000);
    for (const auto& guesser : guessers) {
        EXPECT_EQ(guesser->Next(int(std::max<qint64>(1, deadline.remainingTime()))), "1006");
    }
}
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
    ExpectEachRefused(flood);
}

// Sixteen addresses, each with its two hashes under way and a failure behind it, while a
// real log-on comes from another: the failures logged before it is admitted are those of
// the hashes already running beside it, not the whole queue.
TEST_F(TovrinTest, WrongPasswordsFromManyAddressesDoNotQueueAheadOfARealLogOn) {
    StartServer({"--password-hash-cost", "interactive"});
    ASSERT_TRUE(SignUp(server_->port(), "ann", "pw"));
    constexpr int kAddresses = 16;
    constexpr int kGuessersPerAddress = 2;
    std::vector<std::unique_ptr<ChatTestClient>> guessers;
    for (int address = 0; address < kAddresses; ++address) {
        for (int i = 0; i < kGuessersPerAddress; ++i) {
            guessers.push_back(Connect(QStringLiteral("127.0.0.%1").arg(address + 2)));
        }
    }
    for (auto& guesser : guessers) {
        ASSERT_EQ(guesser->LogOn("ann", "guess"), std::vector<std::string>{"1006"});
    }
    for (auto& guesser : guessers) {
        guesser->Send("1#@&#ann:guess");
    }
    const auto refusedSoFar = server_->log().count(kWrongPasswordLine);
    for (int wait = 0; wait < 200 && server_->log().count(kWrongPasswordLine) == refusedSoFar;
         ++wait) {
        QThread::msleep(50);
    }

    EXPECT_EQ(Connect()->LogOn("ann", "pw").back(), "001");
    const QByteArray log = server_->log();
    const auto admitted = log.indexOf("logged on as ann");
    const auto connected = log.lastIndexOf(" from 127.0.0.1\n", admitted);
    const auto refusedMeanwhile =
        log.mid(connected, admitted - connected).count(kWrongPasswordLine);
    EXPECT_LE(refusedMeanwhile, kAddresses * kGuessersPerAddress / 4) << refusedMeanwhile;
    ExpectEachRefused(guessers);
}
