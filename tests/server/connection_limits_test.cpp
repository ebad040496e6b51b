/*
 * Starts the server with small limits and checks which connections it closes: those too slow to
 * log on, those beyond the cap for an address, and those beyond the total cap. The server notices
 * a closed socket only some time later, so the tests wait for its log or retry before counting on
 * a free place.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "server_fixture.h"

namespace {
const QString kOtherAddress = QStringLiteral("127.0.0.2");

// A sign-up message of exactly the given length, e-mail text filling the rest.
std::string SignUpMessageOfLength(const std::string& name, std::size_t length) {
    const std::string start = "1002#@&#" + name + ":pw#@&#";
    // The length must not be below that of the start, or the unsigned subtraction wraps round. For
    // "toolong" the start takes 22 bytes, so 4097 leaves 4075 letters.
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
    // The sign-up's connection counts until the server has seen it close.
    for (int wait = 0; wait < 100 && server_->log().count(" closed\n") < 1; ++wait) {
        QThread::msleep(50);
    }
    auto first = Connect();
    auto second = Connect();
    EXPECT_TRUE(Connect()->WaitForClose());
    EXPECT_EQ(Connect(kOtherAddress)->LogOn("ann", "pw").back(), "001");
    EXPECT_EQ(second->LogOn("ann", "pw").back(), "001");

    first.reset();
    bool servedAgain = false;
    // Retried because the server may not yet have seen the first connection close; until then an
    // attempt can be cut off with an empty greeting.
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        const auto greeting = Connect()->LogOn("ann", "pw");
        servedAgain = !greeting.empty() && greeting.back() == "001";
    }
    EXPECT_TRUE(servedAgain);
}

// The server is full: a new connection closes the oldest one that has not logged on, and
// is refused only when every one served has logged on.
TEST_F(TovrinTest, AtTheConnectionCapTheOldestThatHasNotLoggedOnMakesRoom) {
    StartServer({"--max-connections", "3"});
    for (const std::string name : {"ann", "bob", "cid"}) {
        ASSERT_TRUE(SignUp(server_->port(), name, "pw"));
    }
    // Sign-up connections still open on the server's side would fill the cap of three and upset
    // the scene below.
    for (int wait = 0; wait < 100 && server_->log().count(" closed\n") < 3; ++wait) {
        QThread::msleep(50);
    }
    auto member = Connect();
    ASSERT_EQ(member->LogOn("ann", "pw").back(), "001");
    auto oldest = Connect();
    auto newer = Connect();
    // The sign-ups were connections 1 to 3, the member is 4, the oldest 5 and the newer 6. Waiting
    // for 6 ensures that all places are taken before the latest arrives.
    ASSERT_TRUE(server_->WaitForLog("connection 6 from"));

    auto latest = Connect();
    EXPECT_TRUE(oldest->WaitForClose());
    EXPECT_EQ(latest->LogOn("bob", "pw").back(), "001");
    EXPECT_EQ(newer->LogOn("cid", "pw").back(), "001");
    EXPECT_TRUE(member->connected());
    EXPECT_TRUE(member->Drain().empty());

    // All three served have logged on by now, so nobody makes room and the newcomer is turned
    // away.
    EXPECT_TRUE(Connect()->WaitForClose());
    EXPECT_TRUE(latest->connected() && newer->connected() && member->connected());
}

TEST_F(TovrinTest, BeforeLogOnAMessageMayHoldFourKibibytes) {
    auto client = Connect();
    client->Send(SignUpMessageOfLength("toolong", 4097));
    client->Send(SignUpMessageOfLength("longest", 4096));
    // The first answer is already the 390 for the 4096-byte message; the one a byte longer got
    // none, and its name has no account below.
    EXPECT_EQ(client->Next(), "390");
    EXPECT_EQ(Connect()->LogOn("toolong", "pw"), std::vector<std::string>{"1006"});
    EXPECT_EQ(Connect()->LogOn("longest", "pw").back(), "001");
}
