/*
 * Shows the window and remembers the widget outside it that held the focus, if one did. An
 * application-wide event filter then runs until a key press, a mouse press or HandBack clears
 * kept_. HandBack runs from the event loop, so a press that comes before it cancels the handing
 * back.
 */
#include "chat/focus_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// An activation later than this after the showing is the user's own doing.
constexpr qint64 kActivationByShowingMs = 1000;
}  // namespace

FocusKeeper::FocusKeeper(QWidget& window) : QObject(&window), window_(window) {}

void FocusKeeper::ShowWithoutFocus() {
    kept_ = QApplication::focusWidget();
    if (kept_ && kept_->window() != &window_) {
        shownAt_.start();
        qApp->installEventFilter(this);
    } else {
        kept_ = nullptr;
    }
    window_.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window_.show();
    // Cleared again so that a later plain show() activates the window as usual.
    window_.setAttribute(Qt::WA_ShowWithoutActivating, false);
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            StopKeeping();
            break;
        case QEvent::WindowActivate:
            if (watched == &window_) {
                // Handed back once the window system has finished activating this window.
                QTimer::singleShot(0, this, &FocusKeeper::HandBack);
            }
            break;
        default:
            break;
    }
    return false;
}

void FocusKeeper::HandBack() {
    // kept_ is a QPointer, so a widget deleted meanwhile reads as null here.
    if (kept_ && kept_->isVisible() && window_.isActiveWindow() &&
        shownAt_.elapsed() < kActivationByShowingMs) {
        kept_->activateWindow();
        kept_->setFocus(Qt::ActiveWindowFocusReason);
    }
    StopKeeping();
}

void FocusKeeper::StopKeeping() {
    kept_ = nullptr;
    qApp->removeEventFilter(this);
}
