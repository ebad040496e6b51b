/*
 * Keeps text entering an edit on one line and puts lines split across blocks back together on
 * their way out. Pasted text goes through WithLineBreaksAsBlanks, while copied text is rebuilt by
 * LinesText from the block states that AppendLine sets. SetHistoryMode turns the same widget into
 * a display, which keyPressEvent recognises by isReadOnly alone.
 */
#include "chat/chat_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include "chat/append_line.h"
#include "chat/line_breaks.h"

namespace {
bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The text from start to end, with a line end between lines but neither a line end nor the
// continuation mark where a line goes on in the next block.
QString LinesText(const QTextDocument& document, int start, int end) {
    QString text;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const bool continues = ContinuesLine(block);
        if (block.position() > start && !continues) {
            text += u'\n';
        }
        const int mark = continues ? int(kContinuationMark.size()) : 0;
        // With the two-character mark, a plain 1500-character line lies in blocks of 1024 and 478
        // characters. Copied whole, it yields 0 to 1024 and then 2 to 478, so 1500 again. A
        // selection ending inside the mark has its end raised to from and adds nothing.
        const int from = std::max(std::max(start, block.position()) - block.position(), mark);
        const int to =
            std::max(std::min(end, block.position() + block.length() - 1) - block.position(), from);
        text += QStringView(block.text()).mid(from, to - from);
    }
    return text;
}
}  // namespace

CChatEdit::CChatEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    scrollTimer_.setSingleShot(true);
    scrollTimer_.setInterval(0);
    connect(&scrollTimer_, &QTimer::timeout, this,
            [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); });
}

void CChatEdit::SetHistoryMode() {
    // Must come before setTextInteractionFlags, because setReadOnly replaces the interaction flags
    // itself.
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CChatEdit::ScrollToEndLater() {
    if (!scrollTimer_.isActive()) {
        scrollTimer_.start();
    }
}

void CChatEdit::keyPressEvent(QKeyEvent* event) {
    if (!IsEnter(*event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The base class is not called, so Enter never splits the text into a second block.
    event->accept();
    if (!isReadOnly()) {
        emit enterPressed();
    }
}

void CChatEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        insertPlainText(WithLineBreaksAsBlanks(source->text()));
    }
}

QMimeData* CChatEdit::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(LinesText(*document(), selection.selectionStart(), selection.selectionEnd()));
    return data;
}
