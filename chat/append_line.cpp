#include "chat/append_line.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

void AppendLine(QPlainTextEdit& edit, const QString& text) {
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QLatin1Char('\n'));
    QScrollBar* scroll = edit.verticalScrollBar();
    scroll->setValue(scroll->maximum());
}
