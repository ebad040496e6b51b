#pragma once

#include <QString>

// The history line of a room line: the sender, "==>" and the text, always one line (line
// breaks shown as blanks). A sender or text holding right-to-left letters or directional
// controls is wrapped in a first-strong isolate, with the isolate controls of its own
// removed, so that neither can reorder the rest of the line.
QString RoomHistoryLine(const QString& sender, const QString& text);

// "bob joined" or "bob left", the name isolated as a sender is.
QString MemberLine(const QString& name, bool joined);
