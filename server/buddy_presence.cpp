#include "server/buddy_presence.h"

#include <algorithm>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"

void BuddyPresence::UseStored(ClientId id, std::vector<std::string> storedBuddies) {
    ChatSession* session = sessions_.Find(id);
    session->buddies = std::move(storedBuddies);
    if (session->buddies.size() > kMaxBuddies) {
        session->buddies.resize(kMaxBuddies);
    }
}

void BuddyPresence::SetBuddies(ClientId id, const std::vector<std::string>& names) {
    ChatSession* session = sessions_.Find(id);
    session->buddies.clear();
    std::vector<std::string> states;
    for (const auto& name : names) {
        if (!IsAcceptableName(name) || HasBuddy(*session, name) ||
            session->buddies.size() == kMaxBuddies) {
            continue;
        }
        session->buddies.push_back(name);
        const bool online = sessions_.OnlineId(name) != 0;
        states.push_back(name + std::string(kBuddyStateSeparator) + (online ? "YES" : "NO"));
    }
    sessions_.Send(id, ComposeMessage(codes::kBuddyStates, states));
}

void BuddyPresence::Add(ClientId adder, std::string_view buddy) {
    if (buddy.empty()) {
        return;
    }
    if (!IsAcceptableName(buddy)) {
        sessions_.Send(adder, StateMessage(codes::kBuddyOffline, buddy));
        return;
    }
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
        [this, name = std::string(buddy)](ChatSession& session,
                                          std::optional<std::optional<Account>> found) {
            if (session.loggedOn) {
                Added(session, found.value_or(std::nullopt), name);
            }
        });
}

// An unknown name, or one the database could not store, is reported offline.
void BuddyPresence::Added(ChatSession& session, const std::optional<Account>& account,
                          const std::string& name) {
    if (!account) {
        session.link->Send(StateMessage(codes::kBuddyOffline, name));
        return;
    }
    if (!HasBuddy(session, account->name) && session.buddies.size() < kMaxBuddies) {
        session.buddies.push_back(account->name);
    }
    const ClientId buddyId = sessions_.OnlineId(account->name);
    if (buddyId != 0) {
        sessions_.Send(buddyId, ComposeMessage(codes::kWatcherAdded, {session.name}));
    }
    const auto state = buddyId != 0 ? codes::kBuddyOnline : codes::kBuddyOffline;
    session.link->Send(StateMessage(state, account->name));
}

void BuddyPresence::Remove(ClientId remover, std::string_view buddy) {
    ChatSession* session = sessions_.Find(remover);
    std::erase_if(session->buddies,
                  [&](const std::string& name) { return EqualsIgnoringCase(name, buddy); });
    if (const ClientId buddyId = sessions_.OnlineId(buddy)) {
        sessions_.Send(buddyId, ComposeMessage(codes::kWatcherRemoved, {session->name}));
    }
    if (!IsAcceptableName(buddy)) {
        return;
    }
    store_.Run(
        remover, "remove the buddy " + Printable(buddy),
        [ownerId = session->accountId, name = std::string(buddy)](AccountStore& store) {
            if (const auto account = store.Find(name)) {
                store.RemoveBuddy(ownerId, account->id);
            }
            return true;
        },
        [](ChatSession&, std::optional<bool>) {});
}

void BuddyPresence::AnnounceOnline(ClientId id) {
    Announce(id, codes::kBuddyOnline);
}

void BuddyPresence::AnnounceOffline(ClientId id) {
    Announce(id, codes::kBuddyOffline);
}

void BuddyPresence::Announce(ClientId id, std::string_view code) {
    const std::string name = sessions_.Find(id)->name;
    const std::string message = StateMessage(code, name);
    sessions_.ForEachLoggedOn([&](ClientId other, ChatSession& session) {
        if (other != id && HasBuddy(session, name)) {
            session.link->Send(message);
        }
    });
}

std::string BuddyPresence::StateMessage(std::string_view code, std::string_view name) const {
    return ComposeMessage(code, {std::string(name)});
}

bool BuddyPresence::HasBuddy(const ChatSession& session, std::string_view name) {
    return std::any_of(session.buddies.begin(), session.buddies.end(),
                       [&](const std::string& buddy) { return EqualsIgnoringCase(buddy, name); });
}
