#pragma once

#include "session/ui_ports.h"

// The encoder until broadcasting is built: always stopped, so the session's start and stop
// requests change nothing and the encoder pane keeps "Encoder off".
class IdleEncoder : public Encoder {
  public:
    void StartBroadcast() override;
    void StopBroadcast() override;
    EncoderRunState GetEncoderRunState() const override;
};
