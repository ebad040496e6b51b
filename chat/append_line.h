#pragma once

#include <QString>

class QPlainTextEdit;

// Appends text as one line at the end of the edit and brings the end into view. The
// append is not an undo step.
void AppendLine(QPlainTextEdit& edit, const QString& text);
