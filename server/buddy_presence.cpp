#include "server/buddy_presence.h"

#include <algorithm>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"

void BuddyPresence::LoadStored(ClientId id) {
    ChatSession* session = sessions_.Find(id);
    ForgetBuddies(id, *session);
    auto stored = store_.BuddyNamesOf(session->accountId);
    if (stored.size() > kMaxBuddies) {
        stored.resize(kMaxBuddies);
    }
    for (const auto& name : stored) {
        AddBuddy(id, *session, name);
    }
}

void BuddyPresence::SetBuddies(ClientId id, const std::vector<std::string>& names) {
    ChatSession* session = sessions_.Find(id);
    ForgetBuddies(id, *session);
    std::vector<std::string> states;
    for (const auto& name : names) {
        if (!IsAcceptableName(name) || HasBuddy(*session, name) ||
            session->buddies.size() == kMaxBuddies) {
            continue;
        }
        AddBuddy(id, *session, name);
        const bool online = sessions_.OnlineId(name) != 0;
        states.push_back(name + std::string(kBuddyStateSeparator) + (online ? "YES" : "NO"));
    }
    sessions_.Send(id, ComposeMessage(codes::kBuddyStates, states));
}

void BuddyPresence::Add(ClientId adder, std::string_view buddy) {
    if (buddy.empty()) {
        return;
    }
    ChatSession* session = sessions_.Find(adder);
    const auto account = IsAcceptableName(buddy) ? store_.Find(buddy) : std::nullopt;
    if (!account) {
        sessions_.Send(adder, StateMessage(codes::kBuddyOffline, buddy));
        return;
    }
    store_.AddBuddy(session->accountId, account->id);
    if (!HasBuddy(*session, account->name) && session->buddies.size() < kMaxBuddies) {
        AddBuddy(adder, *session, account->name);
    }
    const ClientId buddyId = sessions_.OnlineId(account->name);
    if (buddyId != 0) {
        sessions_.Send(buddyId, ComposeMessage(codes::kWatcherAdded, {session->name}));
    }
    const auto state = buddyId != 0 ? codes::kBuddyOnline : codes::kBuddyOffline;
    sessions_.Send(adder, StateMessage(state, account->name));
}

void BuddyPresence::Remove(ClientId remover, std::string_view buddy) {
    ChatSession* session = sessions_.Find(remover);
    if (std::erase_if(session->buddies, [&](const std::string& name) {
            return EqualsIgnoringCase(name, buddy);
        }) > 0) {
        Unwatch(remover, buddy);
    }
    if (const auto account = IsAcceptableName(buddy) ? store_.Find(buddy) : std::nullopt) {
        store_.RemoveBuddy(session->accountId, account->id);
    }
    if (const ClientId buddyId = sessions_.OnlineId(buddy)) {
        sessions_.Send(buddyId, ComposeMessage(codes::kWatcherRemoved, {session->name}));
    }
}

void BuddyPresence::AnnounceOnline(ClientId id) {
    Announce(id, codes::kBuddyOnline);
}

void BuddyPresence::AnnounceOffline(ClientId id) {
    Announce(id, codes::kBuddyOffline);
    ForgetBuddies(id, *sessions_.Find(id));
}

void BuddyPresence::Announce(ClientId id, std::string_view code) {
    const std::string& name = sessions_.Find(id)->name;
    const auto watchers = watchers_.find(ToLowerAscii(name));
    if (watchers == watchers_.end()) {
        return;
    }
    const SharedMessage message = FrameMessage(StateMessage(code, name));
    for (const ClientId watcher : watchers->second) {
        if (watcher != id) {
            sessions_.Send(watcher, message);
        }
    }
}

void BuddyPresence::AddBuddy(ClientId id, ChatSession& session, const std::string& name) {
    session.buddies.push_back(name);
    watchers_[ToLowerAscii(name)].push_back(id);
}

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
