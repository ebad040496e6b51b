#pragma once

#include <QGuiApplication>

// While a modal window is open it shows the normal cursor, also during start-up, when the
// application shows its wait cursor.
class NormalCursorWhileModal {
  public:
    NormalCursorWhileModal() : overridden_(QGuiApplication::overrideCursor() != nullptr) {
        if (overridden_) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~NormalCursorWhileModal() {
        if (overridden_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    NormalCursorWhileModal(const NormalCursorWhileModal&) = delete;
    NormalCursorWhileModal& operator=(const NormalCursorWhileModal&) = delete;

  private:
    bool overridden_;
};
