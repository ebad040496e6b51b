#pragma once

#include <QString>

class QWidget;

// Asks for an existing file with a modal file dialog shown, as every dialog, over the active
// window (else the given window) and above every window of the program. The chosen file, or
// an empty string when the user cancels. The filter is in QFileDialog's ";;" form.
QString AskForFileToOpen(QWidget* fallback, const QString& filter = QString());
