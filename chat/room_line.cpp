/*
 * Builds the history lines for chat and for members coming and going. Each name or text goes
 * through IsolatedWhereNeeded on its own before the fixed words are joined on, so both kinds of
 * line treat a name alike.
 */
#include "chat/room_line.h"

#include "chat/line_breaks.h"

namespace {
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

bool IsIsolateControl(QChar::Direction direction) {
    return direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI ||
           direction == QChar::DirPDI;
}

// Letters and controls that can change the order of what stands around them.
bool ChangesOrder(QChar::Direction direction) {
    switch (direction) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
            return true;
        default:
            return IsIsolateControl(direction);
    }
}

QString IsolatedWhereNeeded(const QString& piece) {
    const QString line = WithLineBreaksAsBlanks(piece);
    QString kept;
    kept.reserve(line.size() + 2);
    bool needsIsolate = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const bool pair = line[i].isHighSurrogate() && i + 1 < line.size();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(line[i], line[i + 1]) : line[i].unicode();
        const QChar::Direction direction = QChar::direction(code);
        needsIsolate = needsIsolate || ChangesOrder(direction);
        // Isolate controls are left out even though they set needsIsolate: a closing one inside
        // the piece would end the wrapping early. Embedding marks such as RLE may stay, since the
        // closing isolate also ends embeddings opened inside.
        if (!IsIsolateControl(direction)) {
            kept += QStringView(line).mid(i, pair ? 2 : 1);
        }
        i += pair ? 1 : 0;
    }
    // Plain left-to-right pieces get no extra characters, so "bob" and "hi" give "bob==>hi".
    if (!needsIsolate) {
        return kept;
    }
    return kFirstStrongIsolate + kept + kPopDirectionalIsolate;
}
}  // namespace

QString RoomHistoryLine(const QString& sender, const QString& text) {
    return IsolatedWhereNeeded(sender) + QStringLiteral("==>") + IsolatedWhereNeeded(text);
}

QString MemberLine(const QString& name, bool joined) {
    return IsolatedWhereNeeded(name) +
           (joined ? QStringLiteral(" joined") : QStringLiteral(" left"));
}
