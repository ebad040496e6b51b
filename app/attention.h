#pragma once

#include <QString>
#include <functional>
#include <string_view>

class QWidget;
class Settings;
struct SessionState;

// The windows that show what happened.
struct AttentionWindows {
    QWidget* mainWindow = nullptr;
    QWidget* roomChat = nullptr;
};

// Tells a user who is looking at another program what happened here. While Ovalo is not
// the active application, a room line, a join question or a buddy coming online marks the
// window that shows it for attention; a join question and a line that holds the user's
// name also show a desktop notification (setting Notifications), naming the room and the
// sender. A line the user sent asks for nothing.
class Attention {
  public:
    using Notify = std::function<void(const QString& summary, const QString& body)>;
    using Alert = std::function<void(QWidget* window)>;

    Attention(const Settings& settings, const SessionState& session, AttentionWindows windows,
              Notify notify, Alert alert = DefaultAlert);

    // Each message from the server, before it is dispatched: the dispatch of a join
    // question waits for the user's answer.
    void OnServerMessage(std::string_view text);

  private:
    static void DefaultAlert(QWidget* window);

    void OnRoomLine(const QString& sender, const QString& text);
    void OnJoinQuestion(const QString& requester);
    // Marks the window once the dispatch has run, which may first show it.
    void AlertLater(QWidget* window) const;
    void NotifyIfWanted(const QString& body) const;
    QString RoomName() const;

    const Settings& settings_;
    const SessionState& session_;
    AttentionWindows windows_;
    Notify notify_;
    Alert alert_;
};
