/*
 * Sorts server messages by their code while the application is inactive and turns three kinds of
 * them into a window alert, a desktop notification or both. OnServerMessage is the entry; it
 * decodes the fields for the room line and join question handlers, which go through AlertLater and
 * NotifyIfWanted. The session and settings are held by reference and read at each message, so a
 * changed user name, room or setting counts at once, and both must outlive this object.
 */
#include "app/attention.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "chat/room_line.h"
#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "protocol/text_case.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "session/wire_names.h"

namespace {
const QString kNoRoomName = QStringLiteral("Ovalo");

bool IsWordCharacter(QChar character) {
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}

// Whether the name stands in the text as a word of its own, letter case ignored.
bool HoldsName(const QString& text, const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    // The search resumes one character after a failed hit, not after its end, so overlapping hits
    // are tried too. With the name "ann", the text "joanna ann" fails at 2, where an "o" stands
    // before it, and succeeds at 7.
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text.at(at - 1));
        const bool endsWord = end == text.size() || !IsWordCharacter(text.at(end));
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}
}  // namespace

Attention::Attention(const Settings& settings, const SessionState& session,
                     AttentionWindows windows, Notify notify, Alert alert)
    : settings_(settings),
      session_(session),
      windows_(windows),
      notify_(std::move(notify)),
      alert_(std::move(alert)) {}

void Attention::DefaultAlert(QWidget* window) {
    QApplication::alert(window);
}

void Attention::OnServerMessage(std::string_view text) {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        return;
    }
    const ServerMessage message = ServerMessage::FromText(text);
    if (EqualsIgnoringCase(message.code(), codes::kRoomTextLine)) {
        OnRoomLine(TextFromWire(message.field(1)), TextFromWire(message.field(2)));
    } else if (EqualsIgnoringCase(message.code(), codes::kJoinRequest)) {
        OnJoinQuestion(TextFromWire(ToUpperAscii(message.field(1))));
    } else if (EqualsIgnoringCase(message.code(), codes::kBuddyOnline)) {
        AlertLater(windows_.mainWindow);
    }
}

void Attention::OnRoomLine(const QString& sender, const QString& text) {
    if (sender.compare(session_.userName, Qt::CaseInsensitive) == 0) {
        return;
    }
    AlertLater(windows_.roomChat);
    if (HoldsName(text, session_.userName)) {
        NotifyIfWanted(RoomHistoryLine(sender, text));
    }
}

// The body is the question the box asks.
void Attention::OnJoinQuestion(const QString& requester) {
    AlertLater(windows_.mainWindow);
    NotifyIfWanted(QStringLiteral("User ") + requester +
                   QStringLiteral(" wants to join this room, allow ?"));
}

void Attention::AlertLater(QWidget* window) const {
    if (!window) {
        return;
    }
    // The zero timer fires once control is back in the event loop. The window is the timer's
    // context, so destroying it cancels the call, and the alert is copied so that the callback
    // does not need this object.
    QTimer::singleShot(0, window, [alert = alert_, shown = QPointer<QWidget>(window)] {
        if (shown) {
            alert(shown);
        }
    });
}

void Attention::NotifyIfWanted(const QString& body) const {
    if (settings_.notifications()) {
        notify_(RoomName(), body);
    }
}

QString Attention::RoomName() const {
    const auto& room = session_.room.room();
    // Without a current room the program's name serves as the summary.
    return room ? TextFromWire(*room) : kNoRoomName;
}
