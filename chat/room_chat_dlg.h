#pragma once

#include <QDialog>
#include <QPointer>

#include "session/ui_ports.h"

class CChatEdit;
class FocusKeeper;
class MessageSender;
class QLabel;
class QPushButton;
struct SessionState;

// The one room chat window of the run: the room's conversation and the user's next line.
// It starts hidden, stays on top, and its close box only hides it. Opened for the user it
// takes the focus into its input; opened by a room line it leaves the focus where it is. A
// line stays in the input when it cannot be sent: while the user is in no room (the window
// says so), or when the send fails.
class CRoomChatDlg : public QDialog, public RoomChatWindow {
    Q_OBJECT
  public:
    CRoomChatDlg(MessageSender& sender, const SessionState& session, QWidget* parent = nullptr);

    void AppendHistory(const QString& line) override;
    void AppendRoomLine(const QString& sender, const QString& text) override;
    void AppendMemberLine(const QString& name, MemberChange change) override;
    void ShowChatWindow() override;
    void ShowChatWindowWithoutFocus() override;
    void HideChatWindow() override;
    bool IsChatWindowShown() const override;
    // The window it opens beside: at that window's right edge, off its centre, where the
    // boxes and dialogs shown over it open.
    void PlaceBeside(QWidget* window) { besideWindow_ = window; }
    // "[14:02] " before each line added from now on.
    void SetShowTimes(bool shown) { showTimes_ = shown; }
    // The connection was lost and is being logged on again, or is back: a line in the
    // history while the window is shown.
    void OnConnectionLost();
    void OnConnectionBack();

    CChatEdit* history() const { return m_history; }
    CChatEdit* input() const { return m_input; }
    QPushButton* sendButton() const { return sendButton_; }

  private:
    void PlaceControls();
    void MoveBesideWindow();
    void SendInput();
    void AddLine(const QString& line);
    void AddLineIfShown(const QString& line);

    MessageSender& sender_;
    const SessionState& session_;
    CChatEdit* m_history;
    CChatEdit* m_input;
    QLabel* typeLabel_;
    QPushButton* sendButton_;
    FocusKeeper* focusKeeper_;
    QPointer<QWidget> besideWindow_;
    bool showTimes_ = false;
};
