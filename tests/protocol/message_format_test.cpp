/*
 * Checks the text format in both directions: splitting received messages at the separator #@&#
 * into a code and fields, and composing the client's messages.
 */
#include <gtest/gtest.h>

#include "protocol/client_messages.h"
#include "protocol/server_message.h"

using Parts = std::vector<std::string>;

TEST(SplitMessage, KeepsEmptyPartsBetweenSeparatorsButNoTrailingOne) {
    // Two separators in a row enclose an empty part, but one at the end opens no further part, so
    // "a#@&#" gives just "a". An empty text gives no parts.
    const std::vector<std::pair<std::string, Parts>> cases = {
        {"a#@&##@&#b", {"a", "", "b"}},
        {"a#@&#", {"a"}},
        {"#@&#a", {"", "a"}},
        {"", {}},
        {"8#@&#ann#@&#", {"8", "ann"}},
        {"113#@&#bob#@&#hi#@&#there", {"113", "bob", "hi", "there"}},
    };
    for (const auto& [text, parts] : cases) {
        EXPECT_EQ(SplitMessage(text), parts) << text;
    }
}

TEST(ServerMessage, MissingFieldsReadEmptyAndLongMessagesKeepEveryPart) {
    const auto message = ServerMessage::FromText("114");
    EXPECT_EQ(message.code(), "114");
    EXPECT_EQ(message.field(1), "");

    std::string text = "001";
    for (int i = 0; i < 30; ++i) {
        text += "#@&#room" + std::to_string(i);
    }
    const auto list = ServerMessage::FromText(text);
    // The code is part 0, so thirty rooms make 31 parts. Field 10 is then room9, and field 31 lies
    // past the end and reads empty.
    ASSERT_EQ(list.parts.size(), 31u);
    EXPECT_EQ(list.parts.back(), "room29");
    EXPECT_EQ(list.field(10), "room9");
    EXPECT_EQ(list.field(31), "");
}

TEST(ClientMessages, ComposeAsTheServerExpects) {
    EXPECT_EQ(ComposeJoinAnswer(false, "bob"), "16#@&#NO#@&#BOB");
    EXPECT_EQ(ComposeJoinAnswer(true, "Bob"), "16#@&#YES#@&#BOB");
    EXPECT_EQ(ComposeBuddyList({"ann", "bob"}), "8#@&#ann#@&#bob#@&#");
    EXPECT_EQ(ComposeWatcherList({"ann"}), "7#@&#ann#@&#");
    // A flag that is not set adds no part, whereas an empty text keeps its place between two
    // separators.
    EXPECT_EQ(ComposeComplaint({.nudism = true}, "", "bob"), "1001#@&#nudism#@&##@&#BOB");
    EXPECT_EQ(ComposeComplaint({true, true}, "rude", "eve"),
              "1001#@&#nudism#@&#profoundnity#@&#rude#@&#EVE");
    EXPECT_EQ(ComposeRoomText("a#@&#b"), "18#@&#a#@&#b");
    EXPECT_EQ(ComposeLogOn("ann:pw"), "1#@&#ann:pw");
    EXPECT_EQ(ComposeSignUp("name:pw", "mail.net"), "1002#@&#name:pw#@&#mail.net");
}
