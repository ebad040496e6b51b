/*
 * Copies a text character by character, putting a blank for each line break.
 */
#include "chat/line_breaks.h"

namespace {
bool IsLineBreak(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}
}  // namespace

QString WithLineBreaksAsBlanks(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsLineBreak(c)) {
            line += c;
            continue;
        }
        // The LF of a CR LF pair is skipped, so "a\r\nb" gives "a b"; "a\n\rb" holds two breaks
        // and gets two blanks.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        line += u' ';
    }
    return line;
}
