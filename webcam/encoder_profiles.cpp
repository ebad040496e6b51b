/*
 * Holds a fixed table of encoding profiles and looks them up by name. The table lives as long as
 * the program, so the span and the pointers given out stay valid and callers never free them.
 */
#include "webcam/encoder_profiles.h"

#include <array>

namespace {
// One entry must carry kDefaultProfileName: the property dialog falls back to that name and
// dereferences the result without a null check.
const std::array<EncoderProfile, 3> kProfiles{{
    {.name = kDefaultProfileName,
     .width = 176,
     .height = 144,
     .framesPerSecond = 15,
     .videoBitsPerSecond = 48000,
     .audioBitsPerSecond = 16000,
     .audioChannels = 1},
    {.name = QStringLiteral("Video for broadband (256 Kbps)"),
     .width = 320,
     .height = 240,
     .framesPerSecond = 15,
     .videoBitsPerSecond = 224000,
     .audioBitsPerSecond = 32000,
     .audioChannels = 1},
    {.name = QStringLiteral("Video for local networks (768 Kbps)"),
     .width = 640,
     .height = 480,
     .framesPerSecond = 30,
     .videoBitsPerSecond = 704000,
     .audioBitsPerSecond = 64000,
     .audioChannels = 2},
}};
}  // namespace

std::span<const EncoderProfile> EncoderProfiles() {
    return kProfiles;
}

const EncoderProfile* FindEncoderProfile(const QString& name) {
    for (const EncoderProfile& profile : kProfiles) {
        // The pointer leads into the table itself, so its name has the table's spelling whatever
        // case the caller used.
        if (profile.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &profile;
        }
    }
    return nullptr;
}
