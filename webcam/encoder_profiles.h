#pragma once

#include <QString>
#include <span>

// One named way of encoding the broadcast: picture size and rate, VP8 and Opus bit rates.
struct EncoderProfile {
    QString name;
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    int videoBitsPerSecond = 0;
    int audioBitsPerSecond = 0;
    int audioChannels = 0;
};

// The profile the broadcast uses unless the user chose another.
inline const QString kDefaultProfileName = QStringLiteral("Video for Web servers (56 Kbps)");

// The profiles the encoder offers, smallest first.
std::span<const EncoderProfile> EncoderProfiles();

// The profile of that name, ignoring letter case; null when none has it.
const EncoderProfile* FindEncoderProfile(const QString& name);
