#include "chat/chat_edit.h"

#include <QKeyEvent>

namespace {
constexpr int kFontPoints = 10;

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}
}  // namespace

CChatEdit::CChatEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(QFont(QStringLiteral("Times New Roman"), kFontPoints));
}

void CChatEdit::SetHistoryMode() {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString CChatEdit::TakeText() {
    const QString text = toPlainText();
    clear();
    return text;
}

void CChatEdit::keyPressEvent(QKeyEvent* event) {
    if (!IsEnter(*event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (isReadOnly()) {
        return;
    }
    const QString text = TakeText();
    if (!text.isEmpty()) {
        emit lineEntered(text);
    }
}
