#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/session_table.h"
#include "server/store_requests.h"

// Who has whom as a buddy, and the presence messages that follow from it.
class BuddyPresence {
  public:
    static constexpr std::size_t kMaxBuddies = 1000;

    BuddyPresence(SessionTable& sessions, StoreRequests& store)
        : sessions_(sessions), store_(store) {}

    // At log-on the stored relations are the session's buddies until the client sends its list.
    void UseStored(ClientId id, std::vector<std::string> storedBuddies);
    // Replaces the session's buddies and answers with each one's state.
    void SetBuddies(ClientId id, const std::vector<std::string>& names);
    void Add(ClientId adder, std::string_view buddy);
    void Remove(ClientId remover, std::string_view buddy);

    // Tells every logged-on user who has this user as a buddy.
    void AnnounceOnline(ClientId id);
    void AnnounceOffline(ClientId id);

  private:
    void Added(ChatSession& session, const std::optional<Account>& account,
               const std::string& name);
    void Announce(ClientId id, std::string_view code);
    std::string StateMessage(std::string_view code, std::string_view name) const;
    static bool HasBuddy(const ChatSession& session, std::string_view name);

    SessionTable& sessions_;
    StoreRequests& store_;
};
