#pragma once

#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>

// The picture size a VP8 frame declares, read from its key frame header; none for an
// inter frame or a frame too short to hold the header.
std::optional<QSize> Vp8KeyFramePictureSize(const std::uint8_t* frame, std::size_t length);
