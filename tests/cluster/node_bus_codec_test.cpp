#include <gtest/gtest.h>

#include <string>

#include "server/node_bus_codec.h"

namespace {

using namespace std::string_literals;

TEST(NodeBusCodec, KeysOfAnyBytesTravelInTheKeyAlphabetAndComeBack) {
    for (const std::string key : {"alice"s, "a.b*c>d e"s, "\x00\xff\n:"s, std::string(32, 'z')}) {
        const std::string encoded = EncodeRegistryKey(key);
        EXPECT_EQ(encoded.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(DecodeRegistryKey(encoded), key);
    }
    for (const std::string refused : {""s, "a"s, "6G"s, "6A"s, "6 61"s, std::string(66, '6')}) {
        EXPECT_FALSE(DecodeRegistryKey(refused)) << refused;
    }
}

TEST(NodeBusCodec, WhatIsWrittenIsReadBack) {
    const RegistryValue value{{"node-1", 18446744073709551615u}, "Alice:x"};
    const auto read = DecodeRegistryValue(EncodeRegistryValue(value));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->node, value.node);
    EXPECT_EQ(read->name, value.name);

    const Heartbeat beat{{{"n_2", 7}, "chat.example.org"}, true};
    const auto heard = DecodeHeartbeat(EncodeHeartbeat(beat));
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->node.ref, beat.node.ref);
    EXPECT_EQ(heard->node.publicAddress, beat.node.publicAddress);
    EXPECT_TRUE(heard->leaving);

    const std::string payload = "any\nbytes\0here"s;
    const std::string sent = EncodeEnvelope({"a", 1}, 2, payload);
    const auto envelope = DecodeEnvelope(sent);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->from, (NodeRef{"a", 1}));
    EXPECT_EQ(envelope->toIncarnation, 2u);
    EXPECT_EQ(envelope->payload, payload);
}

TEST(NodeBusCodec, MalformedInputIsRefusedWhole) {
    const std::string longId(65, 'n');
    const std::string longName(33, 'x');
    for (const std::string value :
         {""s, "n\n1"s, "n\n1\n"s, "\n1\nname"s, longId + "\n1\nname", "n\n1\n" + longName,
          "n.x\n1\nname"s, "n\n0\nname"s, "n\n01\nname"s, "n\n-1\nname"s, "n\n1x\nname"s,
          "n\n18446744073709551616\nname"s, "n\n123456789012345678901\nname"s}) {
        EXPECT_FALSE(DecodeRegistryValue(value)) << value;
    }
    for (const std::string beat :
         {""s, "beat\nn\n1"s, "beat\nn\n1\n"s, "ping\nn\n1\nhost"s, "beat\nn\n1\nhost name"s,
          "beat\nn\n1\n" + std::string(20, 'h'), "beat\nn\n1\nhost\nmore"s, "beat\nn\n1\nho:st"s}) {
        EXPECT_FALSE(DecodeHeartbeat(beat)) << beat;
    }
    for (const std::string envelope : {""s, "a\n1\n2"s, "a\n1\n\npayload"s, "a\n\n2\npayload"s}) {
        EXPECT_FALSE(DecodeEnvelope(envelope)) << envelope;
    }
}

}  // namespace
