/*
 * Keeps the connected sessions by id, with two further views of the logged-on ones: a map from
 * lower-case name to id, and a dense list of links for messages to all. Add makes a session,
 * MarkLoggedOn enters it in both views, and Remove has MarkLoggedOff undo that before it erases
 * the session. Ids start at 1, so 0 can mean that no one was found.
 */
#include "server/session_table.h"

#include "protocol/text_case.h"

ClientId SessionTable::Add(ClientLink& link) {
    const ClientId id = nextId_++;
    sessions_[id].link = &link;
    return id;
}

void SessionTable::Remove(ClientId id) {
    MarkLoggedOff(id);
    // The flag is a shared object, so a worker that holds it can still read it after the session
    // is erased.
    if (ChatSession* session = Find(id)) {
        *session->disconnected = true;
    }
    sessions_.erase(id);
}

ChatSession* SessionTable::Find(ClientId id) {
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : &found->second;
}

const ChatSession* SessionTable::Find(ClientId id) const {
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : &found->second;
}

ChatSession* SessionTable::FindOnline(std::string_view name) {
    return Find(OnlineId(name));
}

ClientId SessionTable::OnlineId(std::string_view name) const {
    const auto found = onlineByName_.find(ToLowerAscii(name));
    return found == onlineByName_.end() ? 0 : found->second;
}

// The id must be known, as at() throws otherwise, and not logged on yet, or it would take a second
// slot.
void SessionTable::MarkLoggedOn(ClientId id, const std::string& name, std::int64_t accountId) {
    ChatSession& session = sessions_.at(id);
    session.loggedOn = true;
    session.name = name;
    session.accountId = accountId;
    onlineByName_[ToLowerAscii(name)] = id;
    session.loggedOnSlot = loggedOn_.size();
    loggedOn_.emplace_back(id, session.link);
}

void SessionTable::MarkLoggedOff(ClientId id) {
    ChatSession* session = Find(id);
    if (!session || !session->loggedOn) {
        return;
    }
    session->loggedOn = false;
    session->buddies.clear();
    // Fills the gap with the last entry instead of shifting the rest: of A, B, C, removing A
    // leaves C, B, and C's slot becomes 0. The last entry is simply copied onto itself.
    loggedOn_[session->loggedOnSlot] = loggedOn_.back();
    sessions_.at(loggedOn_.back().first).loggedOnSlot = session->loggedOnSlot;
    loggedOn_.pop_back();
    const auto key = ToLowerAscii(session->name);
    // A later log-on under the same name may hold the entry by now; that one must stay.
    if (OnlineId(key) == id) {
        onlineByName_.erase(key);
    }
}

void SessionTable::Send(ClientId id, std::string_view message) {
    if (ChatSession* session = Find(id)) {
        session->link->Send(message);
    }
}

void SessionTable::Send(ClientId id, const SharedMessage& message) {
    if (ChatSession* session = Find(id)) {
        session->link->Send(message);
    }
}

void SessionTable::SendToAllLoggedOn(std::string_view message) {
    const SharedMessage framed = FrameMessage(message);
    if (broadcast_) {
        broadcast_->ToAllLoggedOn(framed);
        return;
    }
    for (const auto& [id, link] : loggedOn_) {
        link->Send(framed);
    }
}

bool SessionTable::IsOnlineAnywhere(std::string_view name) const {
    return OnlineId(name) != 0 || (elsewhere_ && elsewhere_->IsOnline(name));
}

void SessionTable::SendToUser(std::string_view name, std::string_view message) {
    if (const ClientId id = OnlineId(name)) {
        Send(id, message);
    } else if (elsewhere_ && elsewhere_->IsOnline(name)) {
        elsewhere_->SendToUser(name, message);
    }
}

std::vector<ClientId> SessionTable::AllIds() const {
    std::vector<ClientId> ids;
    for (const auto& [id, session] : sessions_) {
        ids.push_back(id);
    }
    return ids;
}
