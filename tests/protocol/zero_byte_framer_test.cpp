/*
 * Feeds bytes to the framer in pieces that ignore message borders and checks which messages come
 * out, including at and beyond the size limit.
 */
#include <gtest/gtest.h>

#include "protocol/zero_byte_framer.h"

namespace {
std::vector<std::string> Drain(ZeroByteFramer& framer) {
    std::vector<std::string> messages;
    std::string message;
    while (framer.Next(message)) {
        messages.push_back(message);
    }
    return messages;
}

using namespace std::string_literals;
}  // namespace

TEST(ZeroByteFramer, MessagesEndAtTheirZeroByteHoweverTheBytesArrive) {
    ZeroByteFramer framer(1024);
    // The s suffix keeps the zero bytes; a plain literal would end at the first one.
    framer.Append(
        "101#@&#ann\0"s
        "102#@&#bob\0"s);
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"101#@&#ann", "102#@&#bob"}));

    framer.Append("113#@&#bo");
    EXPECT_TRUE(Drain(framer).empty());
    // The "10" stays behind as an unfinished message until "9" completes the code 109.
    framer.Append(
        "b#@&#hi\0"s
        "10");
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"113#@&#bob#@&#hi"}));
    framer.Append("9#@&#Lobby\0"s);
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"109#@&#Lobby"}));
}

TEST(ZeroByteFramer, EmptyMessagesAreFramedAsEmpty) {
    ZeroByteFramer framer(16);
    framer.Append("\0\0"s);
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"", ""}));
}

TEST(ZeroByteFramer, DropsAnOverlongMessageWithoutKeepingItsBytes) {
    ZeroByteFramer framer(8);
    framer.Append("1234");
    // Four and five bytes make nine without a zero byte, one over the limit of eight.
    framer.Append("56789");
    EXPECT_EQ(framer.pendingSize(), 0u);
    for (int i = 0; i < 1000; ++i) {
        framer.Append(std::string(4096, 'x'));
        ASSERT_EQ(framer.pendingSize(), 0u);
    }
    // "tail" still belongs to the dropped message. Its zero byte ends the dropping, and the next
    // message, exactly eight bytes long, is kept.
    framer.Append(
        "tail\0"s
        "109#@&#A\0"s);
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"109#@&#A"}));
}

TEST(ZeroByteFramer, MessageOfExactlyTheLimitIsKept) {
    ZeroByteFramer framer(8);
    // The limit of eight does not count the zero byte.
    framer.Append("12345678\0"s);
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{"12345678"}));
}
