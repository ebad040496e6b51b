#pragma once

#include <QString>

class CChatEdit;
class QTextBlock;

// Appends text as one line at the end of the edit and brings the end into view once the
// events now waiting have been handled, so that a burst of lines scrolls once. A line
// longer than kLinePieceLength characters is kept in pieces of at most that length, each
// piece after the first a block marked as continuing the line and shown after
// kContinuationMark, so that no piece reads as a line of its own: the edit then lays out
// only the pieces in view, and appending stays linear in the line's length. Not an undo step.
void AppendLine(CChatEdit& edit, const QString& text);

// Whether the block continues the line of the block before it.
bool ContinuesLine(const QTextBlock& block);

inline constexpr int kLinePieceLength = 1024;
inline const QString kContinuationMark = QStringLiteral("\u21AA ");
