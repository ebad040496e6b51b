#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <string_view>

#include "session/log_on_file.h"
#include "session/log_on_retry.h"
#include "session/message_sender.h"
#include "session/reconnect_schedule.h"
#include "session/server_socket.h"
#include "session/wire_names.h"

class BoxService;
class CamGrid;
class Encoder;
class FilePaths;
class LogOnPrompt;
class MembersList;
class RoomsList;
class Settings;
class StatusPanes;
struct SessionState;

// What the connection drives besides itself.
struct SessionPorts {
    BoxService& boxes;
    StatusPanes& status;
    RoomsList& rooms;
    MembersList& members;
    Encoder& encoder;
    CamGrid& cams;
    LogOnPrompt& logOnPrompt;
};

// The connection to the chat server: the connect-and-log-on sequence over the server list,
// the send path, and the offline handling when the connection ends. The sequence runs as
// steps driven by the socket's signals; each connect attempt is bounded by a time-out.
// With the Reconnect setting, a connection lost without the user's Log_Off is logged on
// again by itself, on the schedule of ReconnectSchedule, over the same server list and
// without boxes, until it is back or the user logs off or on.
class ServerSession : public QObject, public MessageSender, public LogOnRetry {
    Q_OBJECT
  public:
    ServerSession(const Settings& settings, const FilePaths& paths, SessionState& session,
                  SessionPorts ports, QObject* parent = nullptr);

    // Does nothing while online or while a sequence is already running; ends the tries to
    // log on again by itself.
    void ConnectAndLogOn();
    void RetryLogOn() override;
    void ForgoReconnect() override;
    // Shuts the connection down; the offline handling follows when the close is reported.
    // Ends the tries to log on again by itself.
    void LogOff();
    bool SendToServer(const std::string& text) override;
    std::string WireBytes(const QString& text) const override { return names_.ToWire(text); }

    CServerSocket& socket() { return socket_; }
    // The names the server sent, with their bytes (filled by the dispatch).
    WireNames& names() { return names_; }

  signals:
    // The sequence is over: online, or every listed host failed, or there was no host.
    void logOnSequenceEnded();
    // The user closed the log-on dialog instead of giving a log-on line.
    void logOnAbandoned();
    // The offline handling has run: what belonged to the connection is over.
    void connectionClosed();
    // The connection was lost and the client tries to log on again by itself.
    void reconnecting();
    // A try of its own has logged on again.
    void reconnected();

  private:
    bool EnsureCredentials();
    void ConnectToListedHosts();
    void TryNextHost();
    void BindLocalAddress();
    void OnConnected();
    void OnConnectFailed();
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnClose();
    void SetOnline();
    void NoteRoomRequest(std::string_view text);
    void ReconnectUnlessForgone();
    void TryToReconnect();
    void StopReconnecting();

    const Settings& settings_;
    const FilePaths& paths_;
    SessionState& session_;
    SessionPorts ports_;
    LogOnFile logOnFile_;
    WireNames names_;
    CServerSocket socket_;
    QTimer connectTimer_;
    QStringList hostsToTry_;
    ReconnectSchedule reconnectSchedule_;
    bool connecting_ = false;
    // The running sequence is a try of its own: no boxes.
    bool quiet_ = false;
    bool loggedOffByUser_ = false;
    bool reconnectForgone_ = false;
};
