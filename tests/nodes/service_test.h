#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/nodes/three_node_service.h"
#include "tests/server/chat_test_client.h"

using Messages = std::vector<std::string>;

// A user of the tests: an account made at the start, and a loopback address of its own to
// connect from, so that the members' addresses show whose they are.
struct TestUser {
    std::string name;
    QString address;

    std::string password() const { return "pw-" + name; }
    // The user as a room's member list shows it.
    std::string member() const { return name + "!(^)!" + address.toStdString(); }
};

inline const TestUser kAnn{"ann", "127.0.1.1"};
inline const TestUser kBob{"bob", "127.0.1.2"};
inline const TestUser kCarol{"carol", "127.0.1.3"};
inline const TestUser kDave{"dave", "127.0.1.4"};
inline const TestUser kErin{"erin", "127.0.1.5"};

// A started service of three nodes whose users all have accounts; the nodes' logs are shown
// when a test fails.
class ServiceTest : public ::testing::Test {
  public:
    // How long a check that something did not come waits for it.
    static constexpr int kSettleMs = 700;

  protected:
    explicit ServiceTest(std::size_t natsServers = 1) : service(natsServers) {}

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ChatTestClient> Connect(const TestUser& user, std::size_t node);
    // Logs the user on at the node; the greeting, up to the room list, goes to greeting.
    std::unique_ptr<ChatTestClient> LogOn(const TestUser& user, std::size_t node,
                                          Messages* greeting = nullptr);
    // Logs on again and again until the node greets the user, for a node that is coming back.
    std::unique_ptr<ChatTestClient> LogOnOnceServed(const TestUser& user, std::size_t node,
                                                    int timeoutMs, Messages* greeting = nullptr);

    ThreeNodeService service;
};

// Asks for the name's state until the client's node counts it online, so that what comes next
// at that node knows where the user is; false when it did not within the wait. The name becomes
// the client's only buddy.
bool WaitUntilOnline(ChatTestClient& client, const std::string& name);
// The messages that come in a short while, and before the answer to a probe.
Messages Quiet(ChatTestClient& client);
// Skips messages until one with one of the codes; returns it, or "<none>".
std::string NextWithCodeIn(ChatTestClient& client, std::initializer_list<std::string> codes,
                           int timeoutMs = ChatTestClient::kWaitMs);
// The fields of a message after its code.
Messages FieldsOf(const std::string& message);
// The joiner asks for the owner's room, which the joiner's node knows of, and the owner says
// yes; returns once the joiner is in.
void Seat(ChatTestClient& owner, ChatTestClient& joiner, const TestUser& who,
          const std::string& room);
// Reads until every wanted message has come or the deadline has passed; returns the wanted
// ones that did not come. Everything read goes to heard.
Messages MissingAfterReading(ChatTestClient& client, const Messages& wanted,
                             const QDeadlineTimer& deadline, Messages& heard);
