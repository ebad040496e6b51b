/*
 * Checks which member addresses are accepted as hosts and how a camera's mms address becomes the
 * http URL that is fetched. A table covers the accepted and refused forms, a separate test probes
 * the length limits, and the last test covers building and mapping the address.
 */
#include <gtest/gtest.h>

#include "webcam/cam_stream_address.h"

namespace {

struct AddressCase {
    // Raw UTF-8 bytes, decoded by the test, so a name with an accented letter reaches the check as
    // one non-ASCII character.
    const char* address;
    bool playable;
};

class MemberAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MemberAddress, IsPlayableOnlyAsHostNameOrIpLiteral) {
    EXPECT_EQ(IsHostNameOrIpLiteral(QString::fromUtf8(GetParam().address)), GetParam().playable)
        << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, MemberAddress,
    ::testing::Values(AddressCase{"10.0.0.5", true}, AddressCase{"::1", true},
                      AddressCase{"2001:db8::7", true}, AddressCase{"localhost", true},
                      AddressCase{"ann-pc.example.org", true}, AddressCase{"", false},
                      AddressCase{"a b", false}, AddressCase{"host/path", false},
                      AddressCase{"host:80", false}, AddressCase{"host?x=1", false},
                      AddressCase{"-lead.example", false}, AddressCase{"a..b", false},
                      AddressCase{"trail-.example", false}, AddressCase{"x\r\nHost: y", false},
                      AddressCase{"r\xc3\xa9seau", false}));

TEST(MemberAddress, LabelsAndNamesHaveTheirLengthLimits) {
    const QString label63(63, QLatin1Char('a'));
    EXPECT_TRUE(IsHostNameOrIpLiteral(label63 + ".example"));
    EXPECT_FALSE(IsHostNameOrIpLiteral(label63 + "a.example"));
    // Four labels of 63 and three dots make 255 characters; cutting to 253 leaves a last label of
    // 61. One more letter keeps that label legal at 62, so only the total length can cause the
    // refusal.
    const QString name253 = QStringList(4, label63).join('.').left(253);
    EXPECT_TRUE(IsHostNameOrIpLiteral(name253));
    EXPECT_FALSE(IsHostNameOrIpLiteral(name253 + "a"));
}

TEST(CamStreamAddress, IsTheMmsAddressOnPort7070AndMapsToHttp) {
    EXPECT_EQ(CamStreamAddress("10.0.0.5"), "mms://10.0.0.5:7070");
    EXPECT_EQ(HttpStreamUrl("mms://10.0.0.5:7070", 9000).toString(), "http://10.0.0.5:9000/");
    EXPECT_EQ(HttpStreamUrl("mms://::1:7070", 9000).toString(), "http://[::1]:9000/");
    EXPECT_EQ(HttpStreamUrl("mms://Cam.Example:7070", 7070).toString(), "http://cam.example:7070/");
    // Each entry breaks one part of the accepted form: the scheme, the port, or a host that is
    // empty, holds a space or holds an at sign. The result is an empty URL.
    for (const char* other : {"rtsp://10.0.0.5:7070", "mms://10.0.0.5:8080", "mms://:7070",
                              "mms://a b:7070", "mms://x@y:7070"}) {
        EXPECT_TRUE(HttpStreamUrl(other, 7070).isEmpty()) << other;
    }
}

}  // namespace
