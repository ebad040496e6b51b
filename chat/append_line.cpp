#include "chat/append_line.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include "chat/chat_edit.h"

namespace {
constexpr int kContinuedLine = 1;
// How far back from a piece's end a character boundary is looked for.
constexpr int kBoundarySearch = 64;

// Where the piece that starts at `from` ends: at most kLinePieceLength characters on, and
// never inside a character made of several code units or combining marks.
qsizetype PieceEnd(QStringView text, qsizetype from) {
    const qsizetype limit = from + kLinePieceLength;
    if (limit >= text.size()) {
        return text.size();
    }
    const qsizetype windowStart = std::max(from, limit - kBoundarySearch);
    const QStringView window = text.mid(windowStart, limit - windowStart + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, window);
    graphemes.setPosition(window.size() - 1);
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    const qsizetype boundary = graphemes.position();
    return boundary > 0 ? windowStart + boundary : limit;
}
}  // namespace

void AppendLine(CChatEdit& edit, const QString& text) {
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    const int firstBlock = end.blockNumber();
    const QStringView line(text);
    QString pieces;
    pieces.reserve(text.size() + (text.size() / kLinePieceLength + 1) * 3);
    qsizetype from = 0;
    do {
        const qsizetype to = PieceEnd(line, from);
        if (from > 0) {
            pieces += kContinuationMark;
        }
        pieces += line.mid(from, to - from);
        pieces += u'\n';
        from = to;
    } while (from < line.size());
    end.insertText(pieces);
    for (QTextBlock block = edit.document()->findBlockByNumber(firstBlock + 1);
         block.isValid() && block.next().isValid(); block = block.next()) {
        block.setUserState(kContinuedLine);
    }
    edit.ScrollToEndLater();
}

bool ContinuesLine(const QTextBlock& block) {
    return block.userState() == kContinuedLine;
}
