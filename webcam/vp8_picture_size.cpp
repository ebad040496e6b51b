#include "webcam/vp8_picture_size.h"

namespace {
// A key frame: a 3-byte frame tag whose lowest bit is clear, the start code, then width and
// height as 14-bit little-endian values, each with 2 bits of scaling above them.
constexpr std::size_t kKeyFrameHeaderLength = 10;
constexpr std::uint8_t kStartCode[] = {0x9d, 0x01, 0x2a};

int SizeField(const std::uint8_t* field) {
    return (field[0] | (field[1] << 8)) & 0x3fff;
}
}  // namespace

std::optional<QSize> Vp8KeyFramePictureSize(const std::uint8_t* frame, std::size_t length) {
    if (length < kKeyFrameHeaderLength || (frame[0] & 1) != 0 || frame[3] != kStartCode[0] ||
        frame[4] != kStartCode[1] || frame[5] != kStartCode[2]) {
        return std::nullopt;
    }
    return QSize(SizeField(frame + 6), SizeField(frame + 8));
}
