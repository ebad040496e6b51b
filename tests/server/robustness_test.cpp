/*
 * Sends the server oversized, split, malformed and random input, and has members who read late or
 * not at all. Each test then checks that the connection or the room still works, mostly by what
 * Drain or Next returns afterwards. The last two tests also stop the server, one to see a normal
 * exit and one to read its log.
 */
#include <gtest/gtest.h>

#include <random>

#include "server_fixture.h"

using Messages = std::vector<std::string>;

TEST_F(TovrinTest, OversizedMessageIsDroppedAndTheConnectionGoesOn) {
    auto ann = LoggedOn("ann");
    ann->Send("3#@&#" + std::string(70 * 1024, 'x'));
    ann->Send("3#@&#Lounge");
    EXPECT_EQ(ann->Drain(), (Messages{"109#@&#Lounge", "105#@&#ann!(^)!127.0.0.1"}));
}

TEST_F(TovrinTest, MessagesSplitOverWritesOrSharingOneAreAllHandled) {
    auto ann = LoggedOn("ann");
    // The literal contains zero bytes, so its length is given: 12 + 10 + 10 = 32. Each message is
    // a literal of its own, or "\0" followed by "18" would be read as the octal escape "\01".
    const QByteArray bytes(
        "3#@&#Lounge\0"
        "18#@&#one\0"
        "18#@&#two\0",
        32);
    // The first seven bytes, "3#@&#Lo", go out one by one; the last write then carries the end of
    // that message and two whole ones.
    for (const char byte : bytes.left(7)) {
        ann->SendRaw(QByteArray(1, byte));
    }
    ann->SendRaw(bytes.mid(7));
    EXPECT_EQ(ann->Drain(), (Messages{"109#@&#Lounge", "105#@&#ann!(^)!127.0.0.1",
                                      "113#@&#ann#@&#one", "113#@&#ann#@&#two"}));
}

TEST_F(TovrinTest, AMemberReadingLateGetsEveryLineWholeAndInOrder) {
    auto ann = LoggedOn("ann");
    auto late = LoggedOn("late");
    SeatInRoom(*ann, *late, "late", "Lounge");
    QByteArray burst;
    for (int i = 0; i < 300; ++i) {
        const std::string line = "18#@&#" + std::to_string(i) + ":" + std::string(2000, 'y');
        burst.append(line.data(), static_cast<qsizetype>(line.size())).append('\0');
    }
    ann->SendRaw(burst);
    // Once ann has seen a line of hers come back, the room is being served while late has not yet
    // read any of the burst.
    ann->NextWithCode("113");
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(late->Next(),
                  "113#@&#ann#@&#" + std::to_string(i) + ":" + std::string(2000, 'y'));
    }
}

TEST_F(TovrinTest, MalformedAndUnknownMessagesAreIgnored) {
    auto ann = LoggedOn("ann");
    const Messages ignored = {"",
                              "#@&#",
                              "#@&##@&#",
                              "999",
                              "16",
                              "16#@&#YES",
                              "1001",
                              "1001#@&#X",
                              "2",
                              "18",
                              "19",
                              "10#@&#",
                              "8",
                              "1#@&#ann:pw-ann",
                              "\xff\xfe#@&#\x01"};
    for (const auto& message : ignored) {
        ann->Send(message);
    }
    // Only the 8 without names is answered, with the bare 103 of an empty buddy list. The second
    // log-on in the list is ignored as well.
    EXPECT_EQ(ann->Drain(), Messages{"103"});
}

TEST_F(TovrinTest, RandomBytesNeitherCrashNorStopTheServer) {
    auto ann = LoggedOn("ann");
    ann->Send("3#@&#Lounge");
    auto bob = LoggedOn("bob");
    // The seed is fixed and the standard defines this generator's output, so every run sends the
    // same messages.
    std::mt19937 random(7069);
    const std::string alphabet = "0123456789#@&!(^)<CF>:YESNO\x01\xff";
    for (int i = 0; i < 500; ++i) {
        std::string message = std::to_string(random() % 20);
        const int length = int(random() % 40);
        for (int j = 0; j < length; ++j) {
            message += alphabet[random() % alphabet.size()];
        }
        (i % 2 ? ann : bob)->Send(message);
    }
    // The probe's answer comes after the server has dealt with the earlier messages, so both
    // floods are behind it when cid logs on.
    ann->Drain();
    bob->Drain();
    auto cid = LoggedOn("cid");
    EXPECT_TRUE(cid->connected());
    ASSERT_EQ(server_->Stop(), 0);
}

TEST_F(TovrinTest, AMemberThatDoesNotReadIsDroppedAndTheRoomGoesOn) {
    auto bob = LoggedOn("bob");
    auto lazy = LoggedOn("lazy");
    SeatInRoom(*bob, *lazy, "lazy", "Lounge");
    const std::string line = "18#@&#" + std::string(60 * 1024, 'z');
    std::string left;
    // At most 400 lines of 60 KiB, about 23 MiB, are sent. Lazy never reads, so they pile up for
    // that connection until the server drops it.
    for (int i = 0; i < 400 && left.empty(); ++i) {
        bob->Send(line);
        // Bob reads up to the echo of his own line in every round, or he too would fall behind.
        // The 107 may come ahead of that echo, so it is kept when seen instead of being skipped.
        for (std::string message = bob->Next(); message.rfind("113", 0) != 0;
             message = bob->Next()) {
            if (message.rfind("107", 0) == 0) {
                left = message;
            }
            if (message == "<none>") {
                break;
            }
        }
    }
    EXPECT_EQ(left.empty() ? bob->NextWithCode("107") : left, "107#@&#lazy");
    server_->Stop();
    EXPECT_TRUE(server_->log().contains("does not read"));
}
