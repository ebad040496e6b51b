/*
 * Routes each client message to the part that serves it, and keeps the order in which a session
 * begins and ends. Connect enters a link in the session table, and Handle then picks the commands
 * allowed by the session's loggedOn flag. A log-on comes back from accounts_ through a callback to
 * BeginSession, which puts out an older session of the same name first. Disconnect, Banish and
 * Replace lead to EndSession, which undoes the log-on while the entry itself stays until
 * Disconnect.
 */
#include "server/chat_service.h"

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/server_log.h"

namespace {
// The text after the code: a room line typed with the separator in it is kept whole.
std::string_view CodeOf(std::string_view message) {
    // Without a separator find gives npos, and substr then takes the whole message as the code.
    return message.substr(0, message.find(kFieldSeparator));
}

std::string_view TextAfterCode(std::string_view message) {
    const auto separator = message.find(kFieldSeparator);
    return separator == std::string_view::npos ? std::string_view()
                                               : message.substr(separator + kFieldSeparator.size());
}

// Drops the code in parts[0]. The message must have at least that part, or begin() + 1 would pass
// the end.
std::vector<std::string> FieldsOf(const ServerMessage& message) {
    return {message.parts.begin() + 1, message.parts.end()};
}
}  // namespace

// The parts refer to one another, so they depend on the header's order of members, from sessions_
// to relay_. The complaint callback uses relay_, which is built after complaints_, so it must not
// be called during construction.
ChatService::ChatService(asio::io_context& loop, StoreThread& store, const PasswordHasher& hasher,
                         HashWorkers& workers, ServiceSettings settings, NodeBus* bus)
    : settings_(std::move(settings)),
      store_(sessions_, store),
      rooms_(sessions_),
      presence_(sessions_, store_),
      complaints_(sessions_, store_, [this](const std::string& name) { relay_.Banish(name); }),
      accounts_(loop, sessions_, store_, hasher, workers, settings_.createAccountAtLogOn,
                [this](ClientId id, const Account& account, std::vector<std::string> buddies) {
                    BeginSession(id, account, std::move(buddies));
                }),
      relay_(loop, sessions_, rooms_, presence_, bus,
             {.banish = [this](ClientId id) { Banish(id); },
              .replaced = [this](ClientId id) { Replace(id); },
              .closeAll = [this] { CloseAll(); }}) {
    // Started last, when everything its callbacks reach has been built.
    relay_.Start();
}

ClientId ChatService::Connect(ClientLink& link) {
    const ClientId id = sessions_.Add(link);
    LogEvent("connection " + std::to_string(id) + " from " + link.peerAddress());
    return id;
}

void ChatService::Handle(ClientId id, std::string_view text) {
    const ChatSession* session = sessions_.Find(id);
    if (text.empty() || !session) {
        return;
    }
    // A node that may no longer count as live serves nobody: the user goes to another node.
    if (!relay_.StillLive()) {
        // Only the link is closed here; the session ends when the closed connection reaches
        // Disconnect.
        session->link->Close();
        return;
    }
    // Room lines, by far the most messages, are taken as they are, without splitting.
    if (session->loggedOn && EqualsIgnoringCase(CodeOf(text), codes::kRoomText)) {
        relay_.Say(id, TextAfterCode(text));
        return;
    }
    const ServerMessage message = ServerMessage::FromText(text);
    if (session->loggedOn) {
        HandleLoggedOn(id, message);
    } else {
        HandleBeforeLogOn(id, message);
    }
}

// Any other code, a room command for example, is dropped without an answer.
void ChatService::HandleBeforeLogOn(ClientId id, const ServerMessage& message) {
    const std::string& code = message.code();
    if (EqualsIgnoringCase(code, codes::kLogOn)) {
        accounts_.LogOn(id, message.field(1));
    } else if (EqualsIgnoringCase(code, codes::kSignUp)) {
        accounts_.SignUp(id, message.field(1), message.field(2));
    }
}

// Log-on is missing from this chain, so a logged-on session cannot take a second name by sending
// it again. Unknown codes fall through without an answer.
void ChatService::HandleLoggedOn(ClientId id, const ServerMessage& message) {
    const std::string& code = message.code();
    const std::string& first = message.field(1);
    if (EqualsIgnoringCase(code, codes::kJoinRoom)) {
        relay_.Join(id, first);
    } else if (EqualsIgnoringCase(code, codes::kCreateRoom)) {
        relay_.Create(id, first);
    } else if (EqualsIgnoringCase(code, codes::kJoinAnswer)) {
        rooms_.Answer(id, first, message.field(2));
    } else if (EqualsIgnoringCase(code, codes::kJoinBuddy)) {
        relay_.JoinBuddy(id, first);
    } else if (EqualsIgnoringCase(code, codes::kBuddyList)) {
        presence_.SetBuddies(id, FieldsOf(message));
    } else if (EqualsIgnoringCase(code, codes::kAddBuddy)) {
        presence_.Add(id, first);
    } else if (EqualsIgnoringCase(code, codes::kRemoveBuddy)) {
        presence_.Remove(id, first);
    } else if (EqualsIgnoringCase(code, codes::kComplaint)) {
        // Gets all the parts, so the code is still at index 0 and the fields start at 1.
        complaints_.File(id, message.parts);
    } else if (EqualsIgnoringCase(code, codes::kSignUp)) {
        accounts_.SignUp(id, first, message.field(2));
    }
}

void ChatService::BeginSession(ClientId id, const Account& account,
                               std::vector<std::string> buddies) {
    // Looked up before this session is marked, while the name can still lead to the older one. If
    // connection 7 logs on under the name connection 3 holds, 3 is ended completely before 7 takes
    // the name. An id of 0 means nobody has it.
    const ClientId older = sessions_.OnlineId(account.name);
    if (older != 0 && older != id) {
        Replace(older);
    }
    relay_.LoggingOn(account.name);
    sessions_.MarkLoggedOn(id, account.name, account.id);
    // The result is used unchecked: id must still be in the table when the log-on completes.
    sessions_.Find(id)->link->LoggedOn();
    LogEvent("connection " + std::to_string(id) + " logged on as " + Printable(account.name));
    presence_.UseStored(id, std::move(buddies));
    SendGreeting(id);
    // Comes last, so that watchers hear of the user only when the session is set up and greeted.
    presence_.AnnounceOnline(id);
}

// Needs the session marked as logged on, since the hosts are chosen by its name. The notice and
// the hosts are left out when empty; the room list is sent regardless.
void ChatService::SendGreeting(ClientId id) {
    if (!settings_.messageOfTheDay.empty()) {
        sessions_.Send(id, ComposeMessage(codes::kUserNotice, {settings_.messageOfTheDay}));
    }
    const auto hosts = relay_.ServerHostsFor(sessions_.Find(id)->name, settings_.serverHosts);
    if (!hosts.empty()) {
        sessions_.Send(id, ComposeMessage(codes::kServerHosts, hosts));
    }
    sessions_.Send(id, ComposeMessage(codes::kRoomList, relay_.RoomNames()));
}

void ChatService::Replace(ClientId older) {
    LogEvent("second log-on of " + Printable(sessions_.Find(older)->name) +
             ": closing connection " + std::to_string(older));
    // The older client is told why, so that it does not log on again by itself.
    sessions_.Send(older, ComposeMessage(codes::kUserNotice, {"You logged on from another place"}));
    // Has to follow the notice: a closing connection still writes what is queued but takes nothing
    // new.
    Banish(older);
}

// May run twice for one session, from Banish and later from Disconnect; the loggedOn test makes
// the second run do nothing.
void ChatService::EndSession(ClientId id) {
    const ChatSession* session = sessions_.Find(id);
    if (!session || !session->loggedOn) {
        return;
    }
    relay_.LoggingOff(id);
    rooms_.Leave(id);
    presence_.AnnounceOffline(id);
    LogEvent("connection " + std::to_string(id) + " logged off " + Printable(session->name));
    // Marked last, because the steps above still work on a logged-on session and its name.
    sessions_.MarkLoggedOff(id);
}

void ChatService::Banish(ClientId id) {
    if (ChatSession* session = sessions_.Find(id)) {
        // Closed before the session ends, so the client is sent nothing about its own removal from
        // rooms.
        session->link->Close();
    }
    EndSession(id);
}

void ChatService::Disconnect(ClientId id) {
    EndSession(id);
    // Follows EndSession, which has to find the session in the table.
    sessions_.Remove(id);
    LogEvent("connection " + std::to_string(id) + " closed");
}

void ChatService::CloseAll() {
    for (const ClientId id : sessions_.AllIds()) {
        // No session is ended here; each one ends through Disconnect once its connection has
        // finished.
        sessions_.Find(id)->link->Close();
    }
}
