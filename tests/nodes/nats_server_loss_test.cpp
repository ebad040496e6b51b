// Three NATS servers in one cluster, each node on another: the one that bob's node sits on is
// killed while bob talks to a room homed at another node.
#include <QDeadlineTimer>
#include <iostream>
#include <set>
#include <string>

#include "tests/nodes/service_test.h"

namespace {

constexpr int kLines = 200;
constexpr int kKillAtLine = 40;
constexpr int kReadMsPerLine = 25;  // for each of two readers: a line every 50 ms
constexpr int kLastLineMs = 15000;

const std::string kLinePrefix = "113#@&#bob#@&#line ";

// Reads the lines of bob's stream that come within the time into got.
void ReadLines(ChatTestClient& client, std::set<int>& got, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const std::string message = client.Next(int(deadline.remainingTime()));
        if (message.rfind(kLinePrefix, 0) == 0) {
            got.insert(std::stoi(message.substr(kLinePrefix.size())));
        } else if (message.rfind("107#@&#", 0) == 0) {
            ADD_FAILURE() << "a member left: " << message;
        }
    }
}

// How many of the stream's lines did not come, and which.
std::string Lost(const std::set<int>& got) {
    std::string which;
    for (int line = 0; line < kLines; ++line) {
        if (!got.contains(line)) {
            which += " " + std::to_string(line);
        }
    }
    return std::to_string(kLines - int(got.size())) +
           (which.empty() ? "" : " (" + which.substr(1) + ")");
}

class NatsServerLossTest : public ServiceTest {
  protected:
    NatsServerLossTest() : ServiceTest(3) {}
};

TEST_F(NatsServerLossTest, TalkBetweenNodesGoesOnWhenTheNatsServerOfOneIsKilled) {
    auto ann = LogOn(kAnn, 0);
    auto bob = LogOn(kBob, 1);
    auto carol = LogOn(kCarol, 2);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(bob->NextWithCode("109"), "109#@&#Lobby");
    ASSERT_EQ(carol->NextWithCode("109"), "109#@&#Lobby");
    ASSERT_NO_FATAL_FAILURE(Seat(*ann, *bob, kBob, "Lobby"));
    ASSERT_NO_FATAL_FAILURE(Seat(*ann, *carol, kCarol, "Lobby"));
    ann->Drain();
    carol->Drain();

    std::set<int> atAnn;
    std::set<int> atCarol;
    for (int line = 0; line < kLines; ++line) {
        if (line == kKillAtLine) {
            service.nats().Kill(1);
        }
        bob->Send("18#@&#line " + std::to_string(line));
        ReadLines(*ann, atAnn, kReadMsPerLine);
        ReadLines(*carol, atCarol, kReadMsPerLine);
    }
    const QDeadlineTimer lastLine(kLastLineMs);
    while (!(atAnn.contains(kLines - 1) && atCarol.contains(kLines - 1)) &&
           !lastLine.hasExpired()) {
        ReadLines(*ann, atAnn, kReadMsPerLine);
        ReadLines(*carol, atCarol, kReadMsPerLine);
    }
    EXPECT_TRUE(atAnn.contains(kLines - 1));
    EXPECT_TRUE(atCarol.contains(kLines - 1));
    EXPECT_TRUE(bob->connected());
    std::cout << "lines lost of " << kLines << ", a line every 50 ms, NATS server killed at line "
              << kKillAtLine << ": at ann " << Lost(atAnn) << "; at carol " << Lost(atCarol)
              << "\n";
    RecordProperty("lost_at_ann", kLines - int(atAnn.size()));
    RecordProperty("lost_at_carol", kLines - int(atCarol.size()));
}

}  // namespace
