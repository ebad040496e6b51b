/*
 * Runs a modal file dialog limited to one existing file and returns its path.
 */
#include "resources/file_to_open.h"

#include <QFileDialog>

#include "resources/window_placement.h"

QString AskForFileToOpen(QWidget* fallback, const QString& filter) {
    QFileDialog dialog(OwnerWindow(fallback));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!filter.isEmpty()) {
        dialog.setNameFilter(filter);
    }
    KeepAboveProgramWindows(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    // value(0) yields an empty string if the list is empty, where indexing would not.
    return dialog.selectedFiles().value(0);
}
