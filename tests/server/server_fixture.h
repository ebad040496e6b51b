#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_test_client.h"
#include "tovrin_process.h"

// One fresh server per test, and clients that sign up and log on in one call.
class TovrinTest : public ::testing::Test {
  protected:
    static constexpr const char* kAddress = "127.0.0.1";

    void SetUp() override { StartServer({}); }

    // For a test that looks into the SQLite file or works its locks.
    static bool OnSqlite() { return !TovrinProcess::OnPostgres(); }

    void StartServer(const QStringList& arguments) {
        server_ = std::make_unique<TovrinProcess>(arguments);
        ASSERT_TRUE(server_->Start()) << server_->log().toStdString();
    }

    std::unique_ptr<ChatTestClient> Connect(const QString& fromAddress = kAddress) {
        return std::make_unique<ChatTestClient>(server_->port(), fromAddress);
    }

    // Sends the sign-ups of user0, user1 ... (password "pw"), each from a loopback address of
    // its own under the prefix ("127.0.1." gives 127.0.1.1, ...), so that no address's share of
    // the hashing holds them up. The answers are left to the caller.
    std::vector<std::unique_ptr<ChatTestClient>> SendSignUps(int count, const QString& prefix) {
        std::vector<std::unique_ptr<ChatTestClient>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(Connect(prefix + QString::number(i + 1)));
            clients.back()->Send("1002#@&#user" + std::to_string(i) + ":pw#@&#x@example.org");
        }
        return clients;
    }

    // Signs the name up (password "pw-" + name) unless it exists, then logs on.
    std::unique_ptr<ChatTestClient> LoggedOn(const std::string& name) {
        SignUp(server_->port(), name, "pw-" + name);
        auto client = Connect();
        const auto greeting = client->LogOn(name, "pw-" + name);
        EXPECT_TRUE(!greeting.empty() && greeting.back().rfind("001", 0) == 0)
            << name << " did not log on";
        return client;
    }

    // The owner creates the room and admits the joiner; both have read everything so far.
    void SeatInRoom(ChatTestClient& owner, ChatTestClient& joiner, const std::string& joinerName,
                    const std::string& room) {
        owner.Send("3#@&#" + room);
        ASSERT_EQ(owner.NextWithCode("105").substr(0, 3), "105");
        joiner.Send("2#@&#" + room);
        ASSERT_EQ(owner.NextWithCode("111"), "111#@&#" + joinerName);
        owner.Send("16#@&#YES#@&#" + joinerName);
        ASSERT_EQ(joiner.NextWithCode("105").substr(0, 3), "105");
        ASSERT_EQ(owner.NextWithCode("106").substr(0, 3), "106");
        owner.Drain();
        joiner.Drain();
    }

    std::unique_ptr<TovrinProcess> server_;
};
