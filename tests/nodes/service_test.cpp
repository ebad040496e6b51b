/*
 * Starts a three-node chat service for a test and gives the test clients that speak its wire
 * format, a code and fields parted by #@&#. SetUp makes the accounts first, because the log-on
 * helpers rely on them. A test then takes connections from LogOn or LogOnOnceServed and hands them
 * to the free functions, which send requests and read what comes back. What one helper has read is
 * gone for the next, so the order of calls on a client matters.
 */
#include "tests/nodes/service_test.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace {
const std::string kSeparator = "#@&#";
constexpr auto kPollEvery = std::chrono::milliseconds(100);

std::string CodeOf(const std::string& message) {
    return message.substr(0, message.find(kSeparator));
}

bool Greeted(const Messages& greeting) {
    return !greeting.empty() && CodeOf(greeting.back()) == "001";
}
}  // namespace

// A fatal failure here makes gtest skip the test body but still run TearDown, so the logs of a
// failed start are shown too.
void ServiceTest::SetUp() {
    ASSERT_TRUE(service.Start());
    for (const TestUser* user : {&kAnn, &kBob, &kCarol, &kDave, &kErin}) {
        auto client = Connect(*user, 0);
        client->Send("1002#@&#" + user->name + ":" + user->password() + "#@&#" + user->name +
                     "@example.org");
        ASSERT_EQ(client->Next(), "390") << user->name;
    }
}

void ServiceTest::TearDown() {
    if (HasFailure()) {
        std::cerr << service.logs();
    }
}

std::unique_ptr<ChatTestClient> ServiceTest::Connect(const TestUser& user, std::size_t node) {
    return std::make_unique<ChatTestClient>(service.port(node), user.address,
                                            ThreeNodeService::address(node));
}

std::unique_ptr<ChatTestClient> ServiceTest::LogOn(const TestUser& user, std::size_t node,
                                                   Messages* greeting) {
    auto client = Connect(user, node);
    const Messages messages = client->LogOn(user.name, user.password());
    // A failed log-on is recorded without stopping the test, and the caller still gets a client it
    // can use.
    EXPECT_TRUE(Greeted(messages)) << user.name << " did not log on at n" << node + 1;
    if (greeting) {
        *greeting = messages;
    }
    return client;
}

std::unique_ptr<ChatTestClient> ServiceTest::LogOnOnceServed(const TestUser& user, std::size_t node,
                                                             int timeoutMs, Messages* greeting) {
    QDeadlineTimer deadline(timeoutMs);
    // The body runs before the deadline is checked, so even a timeout of 0 makes one attempt. Each
    // attempt opens a new connection.
    do {
        auto client = Connect(user, node);
        const Messages messages = client->LogOn(user.name, user.password());
        if (Greeted(messages)) {
            if (greeting) {
                *greeting = messages;
            }
            return client;
        }
        std::this_thread::sleep_for(kPollEvery);
    } while (!deadline.hasExpired());
    ADD_FAILURE() << user.name << " was not served at n" << node + 1;
    // Callers use the result without a null check, so they get a connected client that is not
    // logged on.
    return Connect(user, node);
}

bool WaitUntilOnline(ChatTestClient& client, const std::string& name) {
    const std::string online = "103#@&#" + name + "<CF>YES";
    QDeadlineTimer deadline(ChatTestClient::kWaitMs * 2);
    do {
        client.Send("8#@&#" + name);
        if (client.NextWithCode("103") == online) {
            return true;
        }
        std::this_thread::sleep_for(kPollEvery);
    } while (!deadline.hasExpired());
    return false;
}

Messages Quiet(ChatTestClient& client) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ServiceTest::kSettleMs));
    return client.Drain();
}

std::string NextWithCodeIn(ChatTestClient& client, std::initializer_list<std::string> codes,
                           int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Only the time left is passed on, so skipped messages do not lengthen the total wait.
        const std::string message = client.Next(int(deadline.remainingTime()));
        if (message == "<none>" ||
            std::find(codes.begin(), codes.end(), CodeOf(message)) != codes.end()) {
            return message;
        }
    }
    return "<none>";
}

Messages FieldsOf(const std::string& message) {
    Messages fields;
    std::size_t start = message.find(kSeparator);
    while (start != std::string::npos) {
        start += kSeparator.size();
        const std::size_t end = message.find(kSeparator, start);
        // For the last field end is npos and substr takes the rest. "7#@&#a#@&#" gives "a" and
        // then an empty field.
        fields.push_back(message.substr(start, end - start));
        start = end;
    }
    return fields;
}

// A failed ASSERT returns from this function only; the caller runs on with the failure recorded.
void Seat(ChatTestClient& owner, ChatTestClient& joiner, const TestUser& who,
          const std::string& room) {
    joiner.Send("2#@&#" + room);
    ASSERT_EQ(owner.NextWithCode("111"), "111#@&#" + who.name);
    owner.Send("16#@&#YES#@&#" + who.name);
    ASSERT_EQ(joiner.NextWithCode("105").substr(0, 3), "105");
}

Messages MissingAfterReading(ChatTestClient& client, const Messages& wanted,
                             const QDeadlineTimer& deadline, Messages& heard) {
    Messages missing = wanted;
    while (!missing.empty() && !deadline.hasExpired()) {
        const std::string message = client.Next(int(deadline.remainingTime()));
        if (message != "<none>") {
            heard.push_back(message);
            // This erases equal copies together, so one message settles a text wanted twice.
            std::erase(missing, message);
        }
    }
    return missing;
}
