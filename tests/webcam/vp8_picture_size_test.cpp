/*
 * Gives the VP8 header reader short frames built by hand and compares the picture size it finds.
 * Width and height are stored low byte first, so b0 00 reads as 176; with the scaling bits set, b0
 * c0 must still give 176.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "webcam/vp8_picture_size.h"

namespace {

struct Vp8Frame {
    const char* name;
    QByteArray bytes;
    // Empty when no size may be reported: for an inter frame, a wrong start code, or nine bytes
    // where the header needs ten.
    std::optional<QSize> size;
};

// A key frame tag, the start code, then width and height (14 bits each, 2 bits of scaling).
const Vp8Frame kFrames[] = {
    {"KeyFrame176By144", QByteArray::fromHex("5003009d012ab0009000"), QSize(176, 144)},
    {"ScalingBitsAreNotPartOfTheSize", QByteArray::fromHex("5003009d012ab0c090c0"),
     QSize(176, 144)},
    {"KeyFrame16383By16383", QByteArray::fromHex("5003009d012affffffff"), QSize(16383, 16383)},
    {"InterFrame", QByteArray::fromHex("5103009d012ab0009000"), std::nullopt},
    {"NoStartCode", QByteArray::fromHex("500300aabbccb0009000"), std::nullopt},
    {"TooShortForTheHeader", QByteArray::fromHex("5003009d012ab00090"), std::nullopt},
};

class Vp8PictureSize : public ::testing::TestWithParam<Vp8Frame> {};

TEST_P(Vp8PictureSize, IsReadFromKeyFramesOnly) {
    const QByteArray& bytes = GetParam().bytes;
    EXPECT_EQ(Vp8KeyFramePictureSize(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     std::size_t(bytes.size())),
              GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Frames, Vp8PictureSize, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
