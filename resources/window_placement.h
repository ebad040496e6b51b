#pragma once

class QWidget;

// Where boxes and dialogs go. The room chat window stays on top of the other windows, so a
// box or dialog that did not would open underneath it, unseen, and take the keyboard.

// The window a box or dialog is shown over and centred on: the program's active window,
// else the given window when it is shown; null when there is neither.
QWidget* OwnerWindow(QWidget* fallback = nullptr);
// Keeps the box or dialog above every window of the program, the room chat window included.
void KeepAboveProgramWindows(QWidget& boxOrDialog);
