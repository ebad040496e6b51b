/*
 * Turns each message from the server into calls on the windows, the files, the box queue and the
 * session. DispatchServerMessage parses the text and looks up one handler by its code; the handler
 * decodes the fields it shows and acts through the ports. Handlers that change session_.room then
 * emit whereaboutsChanged, so listeners see the new state. Work that must not outlive a connection
 * hangs on connectionScope_, which OnConnectionClosed replaces.
 */
#include "session/server_dispatcher.h"

#include <QTimer>
#include <array>
#include <utility>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "session/box_service.h"
#include "session/buddy_lists.h"
#include "session/file_paths.h"
#include "session/log_on_retry.h"
#include "session/message_sender.h"
#include "session/peer_connector.h"
#include "session/server_hosts.h"
#include "session/session_state.h"
#include "session/settings.h"
#include "session/ui_ports.h"
#include "session/wire_names.h"

namespace {
const QString kMembersCaption = QStringLiteral("Members In Room :");
const QString kRoomClosedLine = QStringLiteral("The room was closed.");
// What tovrin tells a connection that it closes for a log-on of the same name elsewhere.
constexpr std::string_view kLoggedOnElsewhere = "You logged on from another place";
}  // namespace

// BuddyFiles keeps references to paths and session, so both must outlive the dispatcher. The
// connection scope exists from the start, so the first room list already has an object to tie its
// timer to.
ServerDispatcher::ServerDispatcher(const Settings& settings, const FilePaths& paths,
                                   SessionState& session, DispatchPorts ports, QObject* parent)
    : QObject(parent),
      settings_(settings),
      paths_(paths),
      session_(session),
      ports_(ports),
      boxes_(ports.boxes),
      buddyFiles_(paths, session),
      connectionScope_(std::make_unique<QObject>()) {}

QString ServerDispatcher::Text(const std::string& bytes) {
    return ports_.names.FromWire(bytes);
}

QStringList ServerDispatcher::AllParts(const ServerMessage& message) {
    QStringList parts;
    parts.reserve(qsizetype(message.parts.size()));
    for (const auto& part : message.parts) {
        parts << Text(part);
    }
    return parts;
}

// Codes are compared ignoring case, one after another, and an unknown code gives nullptr. The
// array's size is part of its type, so a new handler needs the count raised as well.
ServerDispatcher::Handler ServerDispatcher::HandlerFor(std::string_view code) {
    using D = ServerDispatcher;
    static const std::array<std::pair<std::string_view, Handler>, 23> kHandlers = {{
        {codes::kRoomList, &D::OnRoomList},
        {codes::kWatcherAdded, &D::OnWatcherAdded},
        {codes::kBuddyOnline, &D::OnBuddyOnline},
        {codes::kBuddyOffline, &D::OnBuddyOffline},
        {codes::kBuddyStates, &D::OnBuddyStates},
        {codes::kRoomJoined, &D::OnRoomJoined},
        {codes::kMemberJoined, &D::OnMemberJoined},
        {codes::kMemberLeft, &D::OnMemberLeft},
        {codes::kRoomAdded, &D::OnRoomAdded},
        {codes::kRoomRemoved, &D::OnRoomRemoved},
        {codes::kJoinRequest, &D::OnJoinRequest},
        {codes::kJoinRejected, &D::OnJoinRejected},
        {codes::kRoomTextLine, &D::OnRoomTextLine},
        {codes::kBuddyNotInRoom, &D::OnBuddyNotInRoom},
        {codes::kRoomNameTaken, &D::OnRoomNameTaken},
        {codes::kRoomClosed, &D::OnRoomClosed},
        {codes::kWatcherRemoved, &D::OnWatcherRemoved},
        {codes::kPeerChatOpen, &D::OnPeerChatOpen},
        {codes::kServerHosts, &D::OnServerHosts},
        {codes::kUserNotice, &D::OnUserNotice},
        {codes::kLogOnFailed, &D::OnLogOnFailed},
        {codes::kBanned, &D::OnBanned},
        {codes::kComplaintCount, &D::OnComplaintCount},
    }};
    for (const auto& [handlerCode, handler] : kHandlers) {
        if (EqualsIgnoringCase(code, handlerCode)) {
            return handler;
        }
    }
    return nullptr;
}

void ServerDispatcher::DispatchServerMessage(std::string_view text) {
    const ServerMessage message = ServerMessage::FromText(text);
    if (message.empty()) {
        return;
    }
    // A message with an unknown code is dropped silently, so a server that sends more kinds of
    // message does not disturb the client.
    if (const Handler handler = HandlerFor(message.code())) {
        (this->*handler)(message);
    }
}

void ServerDispatcher::OnConnectionClosed() {
    // Destroying the old scope object cancels a watcher list still waiting on its timer, which
    // would otherwise go out on a closed or a newer connection.
    connectionScope_ = std::make_unique<QObject>();
    // Boxes still waiting belong to the closed connection; a join question among them could no
    // longer be answered there.
    boxes_.DropWaiting();
    session_.room.Left();
    emit whereaboutsChanged();
}

void ServerDispatcher::OnRoomList(const ServerMessage& message) {
    ports_.rooms.ReplaceRoomList(AllParts(message));
    // The buddy list goes out at once and the watcher list only after the configured delay. The
    // timer's context is the connection scope, so a close in between means that no watcher list is
    // sent.
    ports_.buddyLists.SendBuddyList();
    QTimer::singleShot(settings_.watcherListDelayMs(), connectionScope_.get(),
                       [this] { ports_.buddyLists.SendWatcherList(); });
}

void ServerDispatcher::OnWatcherAdded(const ServerMessage& message) {
    ports_.buddyLists.AddWatcher(Text(message.field(1)));
}

void ServerDispatcher::OnBuddyOnline(const ServerMessage& message) {
    ports_.buddies.ShowBuddyOnline(Text(message.field(1)));
}

void ServerDispatcher::OnBuddyOffline(const ServerMessage& message) {
    ports_.buddies.ShowBuddyOffline(Text(message.field(1)));
}

void ServerDispatcher::OnBuddyStates(const ServerMessage& message) {
    std::string name;
    std::string state;
    for (const auto& part : message.parts) {
        // A part without the separator carries no state and is skipped. Of the others, "YES" in
        // any letter case means online and any other state, an empty one included, means offline.
        if (!SplitAtFirst(part, kBuddyStateSeparator, name, state)) {
            continue;
        }
        if (EqualsIgnoringCase(state, "YES")) {
            ports_.buddies.ShowBuddyOnline(Text(name));
        } else {
            ports_.buddies.ShowBuddyOffline(Text(name));
        }
    }
}

void ServerDispatcher::OnRoomJoined(const ServerMessage& message) {
    // The old room's caption and members are cleared before the new ones are added, since the loop
    // below only adds.
    ResetMembersCaption();
    ports_.members.ClearMembers();
    ports_.roomChat.ShowChatWindow();
    ports_.roomChat.AppendHistory(QStringLiteral("Welcome:"));
    std::string name;
    std::string address;
    for (const auto& part : message.parts) {
        if (!SplitAtFirst(part, kMemberAddressSeparator, name, address)) {
            continue;
        }
        // The web column is checked for each valid part, before its camera view opens; a message
        // without valid parts leaves the column as it is.
        if (ports_.columns.webColumnShown()) {
            ports_.columns.ToggleWebAndCam();
        }
        const QString memberName = Text(name);
        ports_.members.AddMember(memberName);
        // On the first join every member's camera view opens, the user's own included. On later
        // joins the user's own entry, matched ignoring case, is still added to the members but
        // gets no new camera view.
        if (session_.firstRoomJoin ||
            memberName.compare(session_.userName, Qt::CaseInsensitive) != 0) {
            ports_.cams.OpenCamView(Text(address), memberName);
        }
    }
    // Cleared only after the loop, which reads it for each member.
    session_.firstRoomJoin = false;
    // The answer names no room, so the name comes from the last request recorded in session_.room.
    session_.room.Entered();
    emit whereaboutsChanged();
}

void ServerDispatcher::OnMemberJoined(const ServerMessage& message) {
    ports_.members.AddMember(Text(message.field(1)));
    ports_.cams.OpenCamView(Text(message.field(2)), Text(message.field(1)));
    // The setting governs only the line in the chat; the member list and the camera view are
    // updated either way.
    if (settings_.showJoinsAndLeaves()) {
        ports_.roomChat.AppendMemberLine(Text(message.field(1)), MemberChange::Joined);
    }
}

void ServerDispatcher::OnMemberLeft(const ServerMessage& message) {
    ports_.members.RemoveMember(Text(message.field(1)));
    ports_.cams.CloseCamView(Text(message.field(1)));
    if (settings_.showJoinsAndLeaves()) {
        ports_.roomChat.AppendMemberLine(Text(message.field(1)), MemberChange::Left);
    }
}

void ServerDispatcher::OnRoomAdded(const ServerMessage& message) {
    ports_.rooms.AddRoom(Text(message.field(1)));
}

void ServerDispatcher::OnRoomRemoved(const ServerMessage& message) {
    ports_.rooms.RemoveRoom(Text(message.field(1)));
}

// A requester whose question is open or waiting is not asked twice.
void ServerDispatcher::OnJoinRequest(const ServerMessage& message) {
    // The name is put in upper case so that requests from "ann" and "Ann" share one key and count
    // as the same requester.
    const std::string requester = ToUpperAscii(message.field(1));
    const QString shownName = Text(requester);
    // The shown name is passed last as the key by which a repeated question is recognised.
    boxes_.Ask(
        {.text = QStringLiteral("User ") + shownName +
                 QStringLiteral(" wants to join this room, allow ?"),
         .caption = kApplicationTitle,
         .icon = BoxIcon::Question,
         .buttons = BoxButtons::YesNo,
         .owner = mainWindow_},
        [this, requester](BoxAnswer answer) {
            // This runs later, when the box is answered, so the requester is captured by value.
            // Its bytes go back to the server, not the decoded text, and any answer other than Yes
            // is sent as a refusal.
            ports_.sender.SendToServer(ComposeJoinAnswer(answer == BoxAnswer::Yes, requester));
        },
        shownName);
}

void ServerDispatcher::OnJoinRejected(const ServerMessage&) {
    // The session leaves the room at once, while the chat window stays until the user has answered
    // the box.
    LeftByRefusal();
    ShowStopBox(QStringLiteral("Your request to join room was rejected"), [this](BoxAnswer) {
        ResetMembersCaption();
        ports_.roomChat.HideChatWindow();
    });
}

// The line is not the user's doing: the window opens without taking the keyboard.
void ServerDispatcher::OnRoomTextLine(const ServerMessage& message) {
    // A room line can arrive without a join answer before it. The user then counts as being in a
    // room whose name is unknown, and the change is announced once, not for every line.
    if (!session_.room.InRoom()) {
        session_.room.HeardFromRoom();
        emit whereaboutsChanged();
    }
    if (!ports_.roomChat.IsChatWindowShown()) {
        ports_.roomChat.ShowChatWindowWithoutFocus();
    }
    ports_.roomChat.AppendRoomLine(Text(message.field(1)), Text(message.field(2)));
}

void ServerDispatcher::OnBuddyNotInRoom(const ServerMessage& message) {
    // The state is corrected before the box is queued, as the box may wait behind others.
    LeftByRefusal();
    ShowStopBox(QStringLiteral("buddy ") + Text(ToUpperAscii(message.field(1))) +
                QStringLiteral(" is not currently in a room"));
}

void ServerDispatcher::OnRoomNameTaken(const ServerMessage&) {
    LeftByRefusal();
    ShowStopBox(
        QStringLiteral("the room name you choose already exist, please select another one"));
}

// When the closed room is the user's, what showed it goes: its members, its cameras, and
// the chat window says so.
void ServerDispatcher::OnRoomClosed(const ServerMessage& message) {
    ResetMembersCaption();
    ports_.rooms.RemoveRoom(Text(message.field(1)));
    // The raw bytes are compared, as session_.room keeps names in that form. On a match, Closed
    // has already marked the user as being in no room. For another room, or when the user's room
    // has no known name, only the caption and the room list change.
    if (!session_.room.Closed(message.field(1))) {
        return;
    }
    emit whereaboutsChanged();
    ports_.members.ClearMembers();
    ports_.cams.CloseAllCamViews();
    ports_.roomChat.AppendHistory(kRoomClosedLine);
}

void ServerDispatcher::OnWatcherRemoved(const ServerMessage& message) {
    buddyFiles_.RemoveWatcher(Text(message.field(1)));
}

void ServerDispatcher::OnPeerChatOpen(const ServerMessage& message) {
    // The dispatcher becomes the parent of the connecting socket, so an attempt still under way
    // ends when the dispatcher is destroyed.
    ConnectToPeer(ports_.peers, Text(message.field(1)), Text(message.field(2)),
                  settings_.peerPort(), settings_.connectTimeoutMs(), this);
}

void ServerDispatcher::OnServerHosts(const ServerMessage& message) {
    AppendServerHosts(paths_.hostsFile(), message);
}

void ServerDispatcher::OnUserNotice(const ServerMessage& message) {
    // The notice must match exactly, letter case included. Reconnecting is given up before the box
    // is queued, so that the server's close does not start a new log-on that would push out the
    // other one.
    if (message.field(1) == kLoggedOnElsewhere) {
        ports_.logOn.ForgoReconnect();
    }
    boxes_.Ask({.text = Text(message.field(1)),
                .caption = QStringLiteral("User Message"),
                .icon = BoxIcon::Exclamation});
}

void ServerDispatcher::OnLogOnFailed(const ServerMessage&) {
    // Reconnecting is given up first, since the connection may close while the box is open. The
    // new log-on starts only once the box is answered, so the user reads the reason before being
    // asked again.
    ports_.logOn.ForgoReconnect();
    ShowStopBox(QStringLiteral("Log on failed, please check your user name and password"),
                [this](BoxAnswer) { ports_.logOn.RetryLogOn(); });
}

void ServerDispatcher::OnBanned(const ServerMessage&) {
    // Unlike a failed log-on, a ban offers no new try after its box.
    ports_.logOn.ForgoReconnect();
    boxes_.Ask({.text = QStringLiteral("You have been banned!!!!"),
                .caption = QStringLiteral("Punishment !!!!"),
                .icon = BoxIcon::Stop});
}

void ServerDispatcher::OnComplaintCount(const ServerMessage& message) {
    boxes_.Ask({.text = QStringLiteral("This is complaint number ") + Text(message.field(1)) +
                        QStringLiteral(" against u,three strikes and u're out"),
                .caption = QStringLiteral("misconduct")});
}

void ServerDispatcher::ShowStopBox(const QString& text, BoxQueue::AnswerHandler then) {
    boxes_.Ask({.text = text, .icon = BoxIcon::Stop}, std::move(then));
}

// Asking for another room took the user out of the old one; a refusal leaves it in none.
void ServerDispatcher::LeftByRefusal() {
    // Nothing is emitted when the user was in no room, so listeners hear of real changes only.
    if (session_.room.InRoom()) {
        session_.room.Left();
        emit whereaboutsChanged();
    }
}

void ServerDispatcher::ResetMembersCaption() {
    ports_.members.SetMembersCaption(kMembersCaption);
}
