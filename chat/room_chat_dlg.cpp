/*
 * Builds the room chat window, adds lines to its history and sends what is typed. The Append calls
 * and the connection notices all end in AddLine, which puts the time in front when that is
 * switched on. Enter in the input and the Send button both run SendInput. Both ways of showing
 * place the window only when it was hidden, so one already shown is not moved.
 */
#include "chat/room_chat_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <algorithm>

#include "chat/append_line.h"
#include "chat/chat_edit.h"
#include "chat/focus_keeper.h"
#include "chat/room_line.h"
#include "protocol/client_messages.h"
#include "resources/dialog_units.h"
#include "session/message_sender.h"
#include "session/session_state.h"

namespace {
const QString kNotInRoomLine = QStringLiteral("Not sent: you are not in a room.");
const QString kConnectionLostLine =
    QStringLiteral("The connection to the server was lost; logging on again...");
const QString kConnectionBackLine = QStringLiteral("Logged on again.");
}  // namespace

CRoomChatDlg::CRoomChatDlg(MessageSender& sender, const SessionState& session, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      sender_(sender),
      session_(session),
      m_history(new CChatEdit(this)),
      m_input(new CChatEdit(this)),
      typeLabel_(new QLabel(QStringLiteral("TYPE:"), this)),
      sendButton_(new QPushButton(QStringLiteral("Send"), this)),
      focusKeeper_(new FocusKeeper(*this)) {
    setWindowTitle(QStringLiteral("Ovalo  textchat"));
    // Set before PlaceControls, which converts dialog units to pixels by this font.
    setFont(DialogFont());
    m_history->SetHistoryMode();
    m_history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The input is one line high: unwrapped, its text stays on that line and scrolls sideways
    // with the cursor, where wrapped lines could leave the view on a line that is gone.
    m_input->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    typeLabel_->setTextFormat(Qt::PlainText);
    // QDialog makes its push buttons auto-default, which would let Enter click Send; here Enter
    // reaches SendInput through enterPressed.
    sendButton_->setAutoDefault(false);
    sendButton_->setDefault(false);
    PlaceControls();
    setTabOrder(m_input, sendButton_);
    setTabOrder(sendButton_, m_history);
    m_input->setFocus();

    connect(sendButton_, &QPushButton::clicked, this, &CRoomChatDlg::SendInput);
    connect(m_input, &CChatEdit::enterPressed, this, &CRoomChatDlg::SendInput);
}

void CRoomChatDlg::PlaceControls() {
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(285, 160));
    m_history->setGeometry(units.ToPixels(27, 15, 234, 118));
    typeLabel_->setGeometry(units.ToPixels(2, 137, 20, 8));
    m_input->setGeometry(units.ToPixels(27, 135, 203, 14));
    sendButton_->setGeometry(units.ToPixels(234, 135, 27, 14));
}

void CRoomChatDlg::AppendHistory(const QString& line) {
    AddLine(line);
}

void CRoomChatDlg::AppendRoomLine(const QString& sender, const QString& text) {
    AddLine(RoomHistoryLine(sender, text));
}

void CRoomChatDlg::AppendMemberLine(const QString& name, MemberChange change) {
    AddLine(MemberLine(name, change == MemberChange::Joined));
}

void CRoomChatDlg::AddLine(const QString& line) {
    if (!showTimes_) {
        AppendLine(*m_history, line);
        return;
    }
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    AppendLine(*m_history, QLatin1Char('[') + time + QStringLiteral("] ") + line);
}

void CRoomChatDlg::OnConnectionLost() {
    AddLineIfShown(kConnectionLostLine);
}

void CRoomChatDlg::OnConnectionBack() {
    AddLineIfShown(kConnectionBackLine);
}

void CRoomChatDlg::AddLineIfShown(const QString& line) {
    // A notice that comes while the window is hidden is dropped, not kept for the next showing.
    if (isVisible()) {
        AddLine(line);
    }
}

void CRoomChatDlg::ShowChatWindow() {
    if (!isVisible()) {
        MoveBesideWindow();
    }
    m_input->setFocus();
    show();
    raise();
    activateWindow();
}

// Typing goes to the input once the user turns to the window.
void CRoomChatDlg::ShowChatWindowWithoutFocus() {
    if (isVisible()) {
        return;
    }
    MoveBesideWindow();
    // In a window not yet active this only marks the input as the one to get the focus later; the
    // application's focus widget stays, and ShowWithoutFocus still finds it.
    m_input->setFocus();
    focusKeeper_->ShowWithoutFocus();
}

void CRoomChatDlg::MoveBesideWindow() {
    // besideWindow_ becomes null when that window is deleted; without a visible one the position
    // is left alone.
    if (!besideWindow_ || !besideWindow_->isVisible()) {
        return;
    }
    // Its own frame is not known before it is first shown: take the other window's.
    const QRect beside = besideWindow_->frameGeometry();
    // size() leaves the frame out, so the other window's frame is added: outer 816 by 639 around
    // an inner 800 by 600 adds 16 by 39.
    const QSize frameSize = size() + beside.size() - besideWindow_->geometry().size();
    const QRect screen = besideWindow_->screen()->availableGeometry();
    const int right = std::min(beside.right(), screen.right());
    // Right edges line up, but the left edge stays right of the other window's centre: with that
    // window at x 100 to 899 on a wide screen, a width of 300 gives 600, while a width of 500
    // would give 400 and is moved to 500.
    const int left =
        std::max({right - frameSize.width() + 1, beside.center().x() + 1, screen.left()});
    // std::clamp needs an upper bound not below the lower one; the inner max sees to that when the
    // window is taller than the screen, and its top then goes to the screen's top.
    const int top = std::clamp(beside.center().y() - frameSize.height() / 2, screen.top(),
                               std::max(screen.top(), screen.bottom() - frameSize.height() + 1));
    move(left, top);
}

void CRoomChatDlg::HideChatWindow() {
    hide();
}

bool CRoomChatDlg::IsChatWindowShown() const {
    return isVisible();
}

// Offline the send is tried all the same, so that the user sees it fail.
void CRoomChatDlg::SendInput() {
    const QString text = m_input->toPlainText();
    if (text.isEmpty()) {
        return;
    }
    if (session_.online && !session_.room.InRoom()) {
        AppendHistory(kNotInRoomLine);
        return;
    }
    if (sender_.SendToServer(ComposeRoomText(text.toUtf8().toStdString()))) {
        m_input->clear();
    }
}
