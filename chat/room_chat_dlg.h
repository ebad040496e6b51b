#pragma once

#include <QDialog>
#include <QPointer>

#include "session/ui_ports.h"

class CChatEdit;
class MessageSender;
class QLabel;
class QPushButton;

// The one room chat window of the run: the room's conversation and the user's next line.
// It starts hidden, stays on top, opens with the focus in the input, and its close box only
// hides it.
class CRoomChatDlg : public QDialog, public RoomChatWindow {
    Q_OBJECT
  public:
    explicit CRoomChatDlg(MessageSender& sender, QWidget* parent = nullptr);

    void AppendHistory(const QString& line) override;
    void AppendRoomLine(const QString& sender, const QString& text) override;
    void ShowChatWindow() override;
    void HideChatWindow() override;
    bool IsChatWindowShown() const override;
    // The window it opens beside: at that window's right edge, off its centre, where the
    // boxes and dialogs shown over it open.
    void PlaceBeside(QWidget* window) { besideWindow_ = window; }

    CChatEdit* history() const { return m_history; }
    CChatEdit* input() const { return m_input; }
    QPushButton* sendButton() const { return sendButton_; }

  private:
    void PlaceControls();
    void MoveBesideWindow();
    void OnSend();
    void SendLine(const QString& text);

    MessageSender& sender_;
    CChatEdit* m_history;
    CChatEdit* m_input;
    QLabel* typeLabel_;
    QPushButton* sendButton_;
    QPointer<QWidget> besideWindow_;
};
