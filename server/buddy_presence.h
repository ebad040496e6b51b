#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/account_store.h"
#include "server/session_table.h"

// Who has whom as a buddy, and the presence messages that follow from it.
class BuddyPresence {
  public:
    static constexpr std::size_t kMaxBuddies = 1000;

    BuddyPresence(SessionTable& sessions, AccountStore& store)
        : sessions_(sessions), store_(store) {}

    // At log-on the stored relations are the session's buddies until the client sends its list.
    void LoadStored(ClientId id);
    // Replaces the session's buddies and answers with each one's state.
    void SetBuddies(ClientId id, const std::vector<std::string>& names);
    void Add(ClientId adder, std::string_view buddy);
    void Remove(ClientId remover, std::string_view buddy);

    // Tells every logged-on user who has this user as a buddy.
    void AnnounceOnline(ClientId id);
    void AnnounceOffline(ClientId id);

  private:
    void Announce(ClientId id, std::string_view code);
    std::string StateMessage(std::string_view code, std::string_view name) const;
    static bool HasBuddy(const ChatSession& session, std::string_view name);

    SessionTable& sessions_;
    AccountStore& store_;
};
