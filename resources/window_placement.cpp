/*
 * Picks the parent for a box and sets its stay-on-top flag; set it before showing, since changing
 * flags hides a visible window.
 */
#include "resources/window_placement.h"

#include <QApplication>
#include <QWidget>

QWidget* OwnerWindow(QWidget* fallback) {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    return fallback && fallback->isVisible() ? fallback->window() : nullptr;
}

void KeepAboveProgramWindows(QWidget& boxOrDialog) {
    boxOrDialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}
