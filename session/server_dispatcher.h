#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string_view>

#include "protocol/server_message.h"
#include "session/box_queue.h"
#include "session/buddy_files.h"

class BoxService;
class BuddyLists;
class BuddyTree;
class CamGrid;
class ColumnSwitch;
class FilePaths;
class LogOnRetry;
class MembersList;
class MessageSender;
class PeerChatWindows;
class RoomChatWindow;
class RoomsList;
class Settings;
class WireNames;
struct SessionState;

// What the handlers drive.
struct DispatchPorts {
    RoomsList& rooms;
    MembersList& members;
    BuddyTree& buddies;
    BuddyLists& buddyLists;
    RoomChatWindow& roomChat;
    CamGrid& cams;
    ColumnSwitch& columns;
    PeerChatWindows& peers;
    BoxService& boxes;
    MessageSender& sender;
    LogOnRetry& logOn;
    // Names are shown from the server's bytes and kept with them.
    WireNames& names;
};

// Hands every message from the server to the handler of its code. Each dispatch works on
// a message of its own, so a dispatch nested inside a modal box of another is safe. The
// boxes go through a queue that keeps only a few open at once.
class ServerDispatcher : public QObject {
    Q_OBJECT
  public:
    ServerDispatcher(const Settings& settings, const FilePaths& paths, SessionState& session,
                     DispatchPorts ports, QObject* parent = nullptr);

    // The window that owns application boxes (the join question).
    void SetMainWindow(QObject* mainWindow) { mainWindow_ = mainWindow; }

    void DispatchServerMessage(std::string_view text);
    // The connection has closed: its delayed sends and waiting boxes are dropped.
    void OnConnectionClosed();

  signals:
    // The room the user is in (SessionState.room) has changed.
    void whereaboutsChanged();

  private:
    using Handler = void (ServerDispatcher::*)(const ServerMessage&);
    static Handler HandlerFor(std::string_view code);

    void OnRoomList(const ServerMessage& message);
    void OnWatcherAdded(const ServerMessage& message);
    void OnBuddyOnline(const ServerMessage& message);
    void OnBuddyOffline(const ServerMessage& message);
    void OnBuddyStates(const ServerMessage& message);
    void OnRoomJoined(const ServerMessage& message);
    void OnMemberJoined(const ServerMessage& message);
    void OnMemberLeft(const ServerMessage& message);
    void OnRoomAdded(const ServerMessage& message);
    void OnRoomRemoved(const ServerMessage& message);
    void OnJoinRequest(const ServerMessage& message);
    void OnJoinRejected(const ServerMessage& message);
    void OnRoomTextLine(const ServerMessage& message);
    void OnBuddyNotInRoom(const ServerMessage& message);
    void OnRoomNameTaken(const ServerMessage& message);
    void OnRoomClosed(const ServerMessage& message);
    void OnWatcherRemoved(const ServerMessage& message);
    void OnPeerChatOpen(const ServerMessage& message);
    void OnServerHosts(const ServerMessage& message);
    void OnUserNotice(const ServerMessage& message);
    void OnLogOnFailed(const ServerMessage& message);
    void OnBanned(const ServerMessage& message);
    void OnComplaintCount(const ServerMessage& message);

    QString Text(const std::string& bytes);
    QStringList AllParts(const ServerMessage& message);
    void ShowStopBox(const QString& text, BoxQueue::AnswerHandler then = {});
    void ResetMembersCaption();
    void LeftByRefusal();

    const Settings& settings_;
    const FilePaths& paths_;
    SessionState& session_;
    DispatchPorts ports_;
    BoxQueue boxes_;
    BuddyFiles buddyFiles_;
    // Parent of what belongs to the current connection (the delayed watcher list).
    std::unique_ptr<QObject> connectionScope_;
    QPointer<QObject> mainWindow_;
};
