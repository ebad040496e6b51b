// A node that crashes or stops: the others go on without it, and its users come back at
// another node, or at it once it serves again, logged on once.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "tests/nodes/service_test.h"

namespace {

// The others count a node dead 3 s after its last heartbeat, and a user must hear of it within
// 5 s; the 1.5 s more cover the processes' and event loops' latency on a loaded machine.
constexpr int kWithinFiveSecondsMs = 5000 + 1500;
constexpr int kServedAgainMs = 20000;

Messages Sorted(Messages messages) {
    std::sort(messages.begin(), messages.end());
    return messages;
}

// Every message the closed connection had sent before it closed.
Messages LeftOver(ChatTestClient& client) {
    Messages left;
    for (std::string message = client.Next(0); message != "<none>"; message = client.Next(0)) {
        left.push_back(message);
    }
    return left;
}

using NodeFailureTest = ServiceTest;

// n1: ann, Lobby's owner, who has bob as buddy; dave, in Den. n2: bob, in Lobby; erin, Den's
// owner. n3: carol, in Lobby. Then n2 is killed.
TEST_F(NodeFailureTest, AKilledNodesUsersLeaveTheirRoomsItsRoomsCloseAndTheRestGoesOn) {
    auto ann = LogOn(kAnn, 0);
    auto dave = LogOn(kDave, 0);
    auto bob = LogOn(kBob, 1);
    auto erin = LogOn(kErin, 1);
    auto carol = LogOn(kCarol, 2);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(ann->NextWithCode("105"), "105#@&#" + kAnn.member());
    for (auto* other : {dave.get(), bob.get(), erin.get(), carol.get()}) {
        ASSERT_EQ(other->NextWithCode("109"), "109#@&#Lobby");
    }
    erin->Send("3#@&#Den");
    for (auto* other : {ann.get(), dave.get(), bob.get(), carol.get()}) {
        ASSERT_EQ(other->NextWithCode("109"), "109#@&#Den");
    }
    ASSERT_NO_FATAL_FAILURE(Seat(*ann, *bob, kBob, "Lobby"));
    ASSERT_NO_FATAL_FAILURE(Seat(*ann, *carol, kCarol, "Lobby"));
    ASSERT_NO_FATAL_FAILURE(Seat(*erin, *dave, kDave, "Den"));
    ann->Send("10#@&#bob");
    ASSERT_EQ(ann->NextWithCode("101"), "101#@&#bob");
    for (auto* client : {ann.get(), dave.get(), carol.get()}) {
        client->Drain();
    }

    const QDeadlineTimer window(kWithinFiveSecondsMs);
    service.node(1).Stop(SIGKILL);
    struct Expected {
        ChatTestClient& client;
        Messages wanted;
    };
    for (auto& [client, wanted] :
         {Expected{*ann, {"107#@&#bob", "102#@&#bob", "116#@&#Den"}},
          Expected{*carol, {"107#@&#bob", "116#@&#Den"}}, Expected{*dave, {"116#@&#Den"}}}) {
        Messages heard;
        EXPECT_EQ(MissingAfterReading(client, wanted, window, heard), Messages{});
        EXPECT_EQ(Sorted(heard), Sorted(wanted));
    }
    std::cout << "n2's users, rooms and proxies were gone at the others "
              << kWithinFiveSecondsMs - window.remainingTime() << " ms after the kill\n";

    carol->Send("18#@&#still here");
    EXPECT_EQ(ann->Next(), "113#@&#carol#@&#still here");
    EXPECT_EQ(carol->Next(), "113#@&#carol#@&#still here");
    Messages greeting;
    auto bobAgain = LogOn(kBob, 2, &greeting);
    EXPECT_EQ(greeting.back(), "001#@&#Lobby");
    EXPECT_EQ(ann->Next(), "101#@&#bob");
    auto erinAgain = LogOn(kErin, 0, &greeting);
    EXPECT_EQ(greeting.back(), "001#@&#Lobby");
    EXPECT_EQ(Quiet(*dave), Messages{});
}

// n1: ann, Lobby's owner, who has bob as buddy. n2: bob, in Lobby; erin, alone in Den. n2 is
// stopped for 4 s, longer than the others wait for its heartbeat; meanwhile bob and erin type a
// line there (erin's would come back to her at once if n2 handled it), and bob logs on at n3.
TEST_F(NodeFailureTest, ANodeStoppedForAWhileClosesItsClientsUnheardThenServesAgain) {
    auto ann = LogOn(kAnn, 0);
    auto bob = LogOn(kBob, 1);
    auto erin = LogOn(kErin, 1);
    ann->Send("3#@&#Lobby");
    ASSERT_EQ(bob->NextWithCode("109"), "109#@&#Lobby");
    erin->Send("3#@&#Den");
    ASSERT_EQ(erin->NextWithCode("105"), "105#@&#" + kErin.member());
    ASSERT_NO_FATAL_FAILURE(Seat(*ann, *bob, kBob, "Lobby"));
    ann->Send("10#@&#bob");
    ASSERT_EQ(ann->NextWithCode("101"), "101#@&#bob");

    const auto stopped = std::chrono::steady_clock::now();
    service.node(1).Signal(SIGSTOP);
    bob->Send("18#@&#typed while stopped");
    erin->Send("18#@&#typed while stopped");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto bobAgain = LogOn(kBob, 2);
    std::this_thread::sleep_until(stopped + std::chrono::seconds(4));
    service.node(1).Signal(SIGCONT);

    for (auto* closed : {bob.get(), erin.get()}) {
        EXPECT_TRUE(closed->WaitForClose(kServedAgainMs));
        for (const std::string& message : LeftOver(*closed)) {
            EXPECT_NE(message.substr(0, 3), "113") << message;
        }
    }
    for (const std::string& message : Quiet(*ann)) {
        EXPECT_NE(message, "113#@&#bob#@&#typed while stopped");
    }
    ann->Send("8#@&#bob");
    EXPECT_EQ(ann->NextWithCode("103"), "103#@&#bob<CF>YES");
    ann->Send("10#@&#bob");
    EXPECT_EQ(bobAgain->NextWithCode("100"), "100#@&#ann");

    Messages greeting;
    auto carol = LogOnOnceServed(kCarol, 1, kServedAgainMs, &greeting);
    EXPECT_EQ(greeting.back(), "001#@&#Lobby");
    EXPECT_TRUE(WaitUntilOnline(*carol, "ann"));
    EXPECT_TRUE(WaitUntilOnline(*carol, "bob"));
    EXPECT_TRUE(bobAgain->connected());
}

}  // namespace
