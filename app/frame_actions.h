#pragma once

#include <functional>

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
};
