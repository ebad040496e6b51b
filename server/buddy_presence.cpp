/*
 * Keeps each session's buddy list and, in watchers_, the reverse index from a lower-cased name to
 * the ids of the clients that watch it. AddBuddy, ForgetBuddies and Remove change both sides
 * together; an id left behind in the index would go on receiving news. Announce looks a name up in
 * the index and sends its new state to the watchers. Add and Remove also write the relation to the
 * store, while UseStored and SetBuddies change only the session's list.
 */
#include "server/buddy_presence.h"

#include <algorithm>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"

void BuddyPresence::UseStored(ClientId id, std::vector<std::string> storedBuddies) {
    ChatSession* session = sessions_.Find(id);
    ForgetBuddies(id, *session);
    // A longer stored list keeps its first kMaxBuddies names.
    if (storedBuddies.size() > kMaxBuddies) {
        storedBuddies.resize(kMaxBuddies);
    }
    for (const auto& name : storedBuddies) {
        AddBuddy(id, *session, name);
    }
}

void BuddyPresence::SetBuddies(ClientId id, const std::vector<std::string>& names) {
    ChatSession* session = sessions_.Find(id);
    ForgetBuddies(id, *session);
    std::vector<std::string> states;
    for (const auto& name : names) {
        // Skipped names are also absent from the answer. Sending "Ann" and "ann" gives one entry,
        // because names are compared ignoring case.
        if (!IsAcceptableName(name) || HasBuddy(*session, name) ||
            session->buddies.size() == kMaxBuddies) {
            continue;
        }
        AddBuddy(id, *session, name);
        const bool online = sessions_.IsOnlineAnywhere(name);
        states.push_back(name + std::string(kBuddyStateSeparator) + (online ? "YES" : "NO"));
    }
    sessions_.Send(id, ComposeMessage(codes::kBuddyStates, states));
}

void BuddyPresence::Add(ClientId adder, std::string_view buddy) {
    if (buddy.empty()) {
        return;
    }
    // Such a name cannot belong to an account, so the answer comes without asking the store.
    if (!IsAcceptableName(buddy)) {
        sessions_.Send(adder, StateMessage(codes::kBuddyOffline, buddy));
        return;
    }
    // The lookup and the insert share one store request. It returns the account, so that the list
    // gets the name as signed up rather than as typed.
    store_.Run(
        adder, "add the buddy " + Printable(buddy),
        [ownerId = sessions_.Find(adder)->accountId,
         name = std::string(buddy)](AccountStore& store) {
            auto account = store.Find(name);
            if (account) {
                store.AddBuddy(ownerId, account->id);
            }
            return account;
        },
        [this, adder, name = std::string(buddy)](ChatSession& session,
                                                 std::optional<std::optional<Account>> found) {
            // The session's state may have changed while the store worked; one not logged on gets
            // neither a list entry nor an answer.
            if (session.loggedOn) {
                // A failed request and an unknown name both become an empty account here.
                Added(adder, session, found.value_or(std::nullopt), name);
            }
        });
}

// An unknown name, or one the database could not store, is reported offline.
void BuddyPresence::Added(ClientId adder, ChatSession& session,
                          const std::optional<Account>& account, const std::string& name) {
    if (!account) {
        session.link->Send(StateMessage(codes::kBuddyOffline, name));
        return;
    }
    // The relation is already stored by now. If the session's list is full, the buddy is just not
    // watched in this session, and its current state is still reported.
    if (!HasBuddy(session, account->name) && session.buddies.size() < kMaxBuddies) {
        AddBuddy(adder, session, account->name);
    }
    const bool online = sessions_.IsOnlineAnywhere(account->name);
    if (online) {
        sessions_.SendToUser(account->name, ComposeMessage(codes::kWatcherAdded, {session.name}));
    }
    const auto state = online ? codes::kBuddyOnline : codes::kBuddyOffline;
    session.link->Send(StateMessage(state, account->name));
}

void BuddyPresence::Remove(ClientId remover, std::string_view buddy) {
    ChatSession* session = sessions_.Find(remover);
    // The index is touched only if the list really held the name.
    if (std::erase_if(session->buddies, [&](const std::string& name) {
            return EqualsIgnoringCase(name, buddy);
        }) > 0) {
        Unwatch(remover, buddy);
    }
    if (sessions_.IsOnlineAnywhere(buddy)) {
        sessions_.SendToUser(buddy, ComposeMessage(codes::kWatcherRemoved, {session->name}));
    }
    // The list has been updated by now; only the store request is skipped for a name no account
    // can have.
    if (!IsAcceptableName(buddy)) {
        return;
    }
    store_.Run(
        remover, "remove the buddy " + Printable(buddy),
        [ownerId = session->accountId, name = std::string(buddy)](AccountStore& store) {
            if (const auto account = store.Find(name)) {
                store.RemoveBuddy(ownerId, account->id);
            }
            // The request needs some result to return; the empty handler ignores it.
            return true;
        },
        [](ChatSession&, std::optional<bool>) {});
}

// The client's own id is left out, so a user who lists himself is not told of his own arrival.
void BuddyPresence::AnnounceOnline(ClientId id) {
    Announce(sessions_.Find(id)->name, codes::kBuddyOnline, id);
}

// Must run while the session is still in the table, since both its name and its list are read from
// there.
void BuddyPresence::AnnounceOffline(ClientId id) {
    Announce(sessions_.Find(id)->name, codes::kBuddyOffline, id);
    ForgetBuddies(id, *sessions_.Find(id));
}

void BuddyPresence::AnnounceElsewhere(std::string_view name, std::string_view code) {
    // Relies on no client having the id 0, as that client would be left out.
    Announce(name, code, 0);
}

void BuddyPresence::Announce(std::string_view name, std::string_view code, ClientId except) {
    const auto watchers = watchers_.find(ToLowerAscii(name));
    if (watchers == watchers_.end()) {
        return;
    }
    // Framed once and shared by all the watchers, instead of being composed for each.
    const SharedMessage message = FrameMessage(StateMessage(code, name));
    for (const ClientId watcher : watchers->second) {
        if (watcher != except) {
            sessions_.Send(watcher, message);
        }
    }
}

void BuddyPresence::AddBuddy(ClientId id, ChatSession& session, const std::string& name) {
    session.buddies.push_back(name);
    watchers_[ToLowerAscii(name)].push_back(id);
}

// Unwatch changes only the index, so the list can be walked safely and cleared afterwards.
void BuddyPresence::ForgetBuddies(ClientId id, ChatSession& session) {
    for (const auto& name : session.buddies) {
        Unwatch(id, name);
    }
    session.buddies.clear();
}

void BuddyPresence::Unwatch(ClientId id, std::string_view name) {
    const auto watchers = watchers_.find(ToLowerAscii(name));
    if (watchers == watchers_.end()) {
        return;
    }
    std::erase(watchers->second, id);
    // Names nobody watches are dropped, so the index does not grow with every name ever listed.
    if (watchers->second.empty()) {
        watchers_.erase(watchers);
    }
}

std::string BuddyPresence::StateMessage(std::string_view code, std::string_view name) const {
    return ComposeMessage(code, {std::string(name)});
}

bool BuddyPresence::HasBuddy(const ChatSession& session, std::string_view name) {
    return std::any_of(session.buddies.begin(), session.buddies.end(),
                       [&](const std::string& buddy) { return EqualsIgnoringCase(buddy, name); });
}
