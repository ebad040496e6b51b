/*
 * Watches all the application's events for message boxes being shown, and clicks each from a
 * timer, once the event loop runs again.
 */
#include "tests/hostile/box_answerer.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

BoxAnswerer::BoxAnswerer() : patientUntil_(0) {
    qApp->installEventFilter(this);
}

BoxAnswerer::~BoxAnswerer() {
    qApp->removeEventFilter(this);
}

bool BoxAnswerer::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box && event->type() == QEvent::Show) {
        if (box->textFormat() != Qt::PlainText && Qt::mightBeRichText(box->text())) {
            richTexts_ << box->text();
        }
        // An expired deadline has 0 ms left, so the box is answered at the next turn of the event
        // loop; with 30 ms left the delay is 30, with 5000 it is 100.
        const int delayMs = int(qMin<qint64>(kThinkingMs, patientUntil_.remainingTime()));
        QTimer::singleShot(delayMs, this, [this, shown = QPointer<QMessageBox>(box)] {
            if (!shown) {
                return;
            }
            QAbstractButton* answer = shown->button(QMessageBox::No);
            (answer ? answer : shown->button(QMessageBox::Ok))->click();
            ++answered_;
        });
    }
    return false;
}
