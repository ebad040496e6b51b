/*
 * Start and stop are empty, so the reported state never changes.
 */
#include "app/idle_encoder.h"

void IdleEncoder::StartBroadcast() {}
void IdleEncoder::StopBroadcast() {}
EncoderRunState IdleEncoder::GetEncoderRunState() const {
    return EncoderRunState::Stopped;
}
