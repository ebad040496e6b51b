#pragma once

#include <functional>

#include "session/ui_ports.h"

// What the main frame's commands ask of the rest of the program. An empty action does
// nothing.
struct FrameActions {
    std::function<void()> logOn;
    std::function<void()> logOff;
    // Ctrl+N: the application's new document.
    std::function<void()> newDocument;
    // Open while the web view is not the active view: the application's document open.
    std::function<void()> openDocument;
    std::function<void()> about;
    std::function<void()> startEncoder;
    std::function<void()> stopEncoder;
    std::function<void()> configureEncoder;
    // Options > Preferences...: the settings dialog; the frame applies the settings after it.
    std::function<void()> preferences;
    // The encoder's run state for the enabling of its commands; empty: stopped.
    std::function<EncoderRunState()> encoderRunState;
};
