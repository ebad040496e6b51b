/*
 * Tries the listed hosts one after another until one accepts, logs on there, and cleans up when
 * the connection ends. One socket and one timer serve the attempts in turn: TryNextHost starts an
 * attempt, and the connected, error or time-out signal leads on to OnConnected or OnConnectFailed.
 * connecting_ tells a failed attempt from a lost connection, and quiet_ marks a sequence the
 * client began by itself. The socket can emit signals from inside a call, so flags are set before
 * the calls that may lead to a slot reading them.
 */
#include "session/server_session.h"

#include <QSignalBlocker>
#include <utility>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "session/box_service.h"
#include "session/file_paths.h"
#include "session/line_file.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "session/ui_ports.h"

namespace {
const QString kOnLine = QStringLiteral("Network Status : OnLine");
const QString kOffLine = QStringLiteral("Network Status : OffLine");
constexpr int kOnLineWidth = 140;
constexpr int kOffLineWidth = 160;
}  // namespace

ServerSession::ServerSession(const Settings& settings, const FilePaths& paths,
                             SessionState& session, SessionPorts ports, QObject* parent)
    : QObject(parent),
      settings_(settings),
      paths_(paths),
      session_(session),
      ports_(ports),
      logOnFile_(paths),
      socket_(std::size_t(settings.maxMessageLength()), this) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &ServerSession::OnConnectFailed);
    connect(&socket_, &QTcpSocket::connected, this, &ServerSession::OnConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &ServerSession::OnSocketError);
    // The socket's constructor has already connected this signal to its own OnReceive, and slots
    // run in the order of connection, so the last messages are dispatched before OnClose clears
    // the lists.
    connect(&socket_, &QTcpSocket::disconnected, this, &ServerSession::OnClose);
    connect(&reconnectSchedule_, &ReconnectSchedule::tryDue, this, &ServerSession::TryToReconnect);
}

void ServerSession::ConnectAndLogOn() {
    // Comes before the check: a quiet try under way has set connecting_, and unless it is called
    // off first the user's request would be ignored.
    StopReconnecting();
    if (session_.online || connecting_) {
        return;
    }
    reconnectForgone_ = false;
    // Set first: the log-on dialog serves events, and a Log_On chosen meanwhile must wait.
    connecting_ = true;
    if (!EnsureCredentials()) {
        connecting_ = false;
        emit logOnAbandoned();
        return;
    }
    ConnectToListedHosts();
}

// Cancel shows the dialog again; closing it gives the log-on up.
bool ServerSession::EnsureCredentials() {
    // The file is read again after each Cancel. An Ok answer leaves the loop with the line from
    // the dialog, without another read.
    while (!logOnFile_.ReadLogOnFile(session_)) {
        const LogOnAnswer answer = ports_.logOnPrompt.AskForLogOn();
        if (answer.choice == LogOnAnswer::Choice::Close) {
            return false;
        }
        if (answer.choice == LogOnAnswer::Choice::Ok) {
            SetCredentialsLine(session_, answer.credentialsLine);
            break;
        }
    }
    ports_.cams.SetCamViewerUserName(session_.userName);
    return true;
}

// Takes a new log-on line and sends it over the open connection if there is one, else starts a
// sequence. A sequence begun while the dialog was open uses the new line too, since OnConnected
// reads the credentials only when it sends them.
void ServerSession::RetryLogOn() {
    if (connecting_) {
        return;
    }
    const LogOnAnswer answer = ports_.logOnPrompt.AskForLogOn();
    if (answer.choice != LogOnAnswer::Choice::Ok) {
        return;
    }
    SetCredentialsLine(session_, answer.credentialsLine);
    ports_.cams.SetCamViewerUserName(session_.userName);
    reconnectForgone_ = false;
    if (session_.online) {
        SendToServer(ComposeLogOn(session_.credentialsLine.toStdString()));
        return;
    }
    // The dialog served events: a Log_On may have started a sequence meanwhile.
    if (!connecting_) {
        connecting_ = true;
        ConnectToListedHosts();
    }
}

void ServerSession::ConnectToListedHosts() {
    hostsToTry_ = line_file::ReadLines(paths_.hostsFile()).value_or(QStringList());
    TryNextHost();
}

void ServerSession::TryNextHost() {
    // A quiet sequence that runs out of hosts reports to the schedule instead of emitting
    // logOnSequenceEnded. connecting_ has to be cleared for the next try, because TryToReconnect
    // returns while it is set.
    if (hostsToTry_.isEmpty() && quiet_) {
        connecting_ = false;
        quiet_ = false;
        reconnectSchedule_.TryFailed();
        return;
    }
    if (hostsToTry_.isEmpty()) {
        connecting_ = false;
        emit logOnSequenceEnded();
        return;
    }
    const QString host = hostsToTry_.takeFirst();
    socket_.abort();
    socket_.ResetFraming();
    BindLocalAddress();
    // Started before the connect: if connectToHost reports a failure at once, OnConnectFailed can
    // stop this timer. Started afterwards, it could fire when the sequence is already over.
    connectTimer_.start(settings_.connectTimeoutMs());
    socket_.connectToHost(host, settings_.serverPort());
}

// With a local address set, the server sees this client at that address, which is where
// the other members look for its broadcast.
void ServerSession::BindLocalAddress() {
    const QString local = settings_.localAddress();
    if (local.isEmpty()) {
        return;
    }
    // After a failed host lookup the socket stays bound and cannot be bound again: that is
    // no failure of the next host, whose connection leaves from the address bound before.
    const QSignalBlocker noErrorSignal(socket_);
    socket_.bind(QHostAddress(local));
}

void ServerSession::OnConnected() {
    connectTimer_.stop();
    // From here on OnSocketError treats an error as a lost connection, not as a failed attempt.
    connecting_ = false;
    hostsToTry_.clear();
    SetOnline();
    SendToServer(ComposeLogOn(session_.credentialsLine.toStdString()));
    ports_.encoder.StartBroadcast();
    // quiet_ must be false before StopReconnecting runs, which would otherwise abort the
    // connection just made.
    if (std::exchange(quiet_, false)) {
        StopReconnecting();
        emit reconnected();
    }
    emit logOnSequenceEnded();
}

void ServerSession::SetOnline() {
    session_.online = true;
    ports_.status.SetNetworkStatus(kOnLine, kOnLineWidth);
}

void ServerSession::OnConnectFailed() {
    // An error from the socket leaves the timer running; it could then fail the same attempt a
    // second time.
    connectTimer_.stop();
    socket_.abort();
    // The box is shown per failed host: three unreachable hosts give three boxes, or none in a
    // quiet sequence.
    if (!quiet_) {
        ports_.boxes.Show({.text = QStringLiteral("Connection failed, Please go to ") +
                                   settings_.vendorSiteName() +
                                   QStringLiteral(" to get an ip address "),
                           .icon = BoxIcon::Stop});
    }
    TryNextHost();
}

void ServerSession::OnSocketError(QAbstractSocket::SocketError error) {
    if (connecting_) {
        OnConnectFailed();
        return;
    }
    // When the server closes, Qt reports this error and then emits disconnected, so OnClose
    // follows without a box.
    if (!session_.online || error == QAbstractSocket::RemoteHostClosedError) {
        return;
    }
    ports_.boxes.Show(
        {.text = QStringLiteral("Error occurred RECEIVING"), .caption = kApplicationTitle});
    socket_.abort();
    // abort emits disconnected if the socket was still connected, and OnClose has then already
    // run; this second call returns at its online check.
    OnClose();
}

void ServerSession::OnClose() {
    if (!session_.online) {
        return;
    }
    const EncoderRunState state = ports_.encoder.GetEncoderRunState();
    if (state == EncoderRunState::Starting || state == EncoderRunState::Running) {
        ports_.encoder.StopBroadcast();
    }
    ports_.status.SetNetworkStatus(kOffLine, kOffLineWidth);
    ports_.rooms.ClearRooms();
    ports_.members.ClearMembers();
    // Cleared before the signal so that its receivers find the session offline, and before the
    // reconnect, since TryToReconnect does nothing while online.
    session_.online = false;
    emit connectionClosed();
    ReconnectUnlessForgone();
}

void ServerSession::ReconnectUnlessForgone() {
    // Cleared on every handled close, so a Log_Off holds back the reconnect for that close alone.
    // reconnectForgone_ stays set until the user logs on again.
    const bool loggedOffByUser = std::exchange(loggedOffByUser_, false);
    if (!settings_.reconnect() || loggedOffByUser || reconnectForgone_) {
        return;
    }
    session_.reconnecting = true;
    reconnectSchedule_.Start(settings_.reconnectDelayMs());
    emit reconnecting();
}

void ServerSession::TryToReconnect() {
    if (session_.online || connecting_) {
        return;
    }
    connecting_ = true;
    // Set before the hosts are read: an empty list ends the sequence at once, and TryNextHost must
    // then tell the schedule. No credentials are asked for; those of the session are used again.
    quiet_ = true;
    ConnectToListedHosts();
}

// A try under way is called off; the connection it may have opened is not used.
void ServerSession::StopReconnecting() {
    reconnectSchedule_.Stop();
    session_.reconnecting = false;
    // A sequence the user started and an established connection are left alone; only the schedule
    // has been stopped.
    if (!quiet_) {
        return;
    }
    quiet_ = false;
    connecting_ = false;
    hostsToTry_.clear();
    connectTimer_.stop();
    socket_.abort();
}

void ServerSession::ForgoReconnect() {
    reconnectForgone_ = true;
    StopReconnecting();
}

void ServerSession::LogOff() {
    StopReconnecting();
    if (session_.online) {
        // Set before the disconnect, which can emit disconnected at once and so run OnClose. It is
        // set only while online, or it would linger and hold back the reconnect after a later
        // loss.
        loggedOffByUser_ = true;
        socket_.disconnectFromHost();
    }
}

bool ServerSession::SendToServer(const std::string& text) {
    // The extra byte is the string's own terminating zero, which ends the message: a text of 5
    // bytes goes out as 6.
    const QByteArray bytes(text.data(), qsizetype(text.size() + 1));
    const bool connected = socket_.state() == QAbstractSocket::ConnectedState;
    if (!connected || socket_.write(bytes) != bytes.size()) {
        ports_.boxes.Show({.text = QStringLiteral("SEND failed")});
        return false;
    }
    // Reached only once the socket has accepted all the bytes, so a failed request does not change
    // the room asked for. Acceptance means buffered, not delivered.
    NoteRoomRequest(text);
    return true;
}

// Whichever page asks for a room, the request passes here: the room it names is where the
// user will be when the server answers RoomJoined.
void ServerSession::NoteRoomRequest(std::string_view text) {
    const ServerMessage message = ServerMessage::FromText(text);
    if (message.code() == codes::kJoinRoom || message.code() == codes::kCreateRoom) {
        session_.room.AskedFor(message.field(1));
    } else if (message.code() == codes::kJoinBuddy) {
        session_.room.AskedForBuddysRoom();
    }
}
