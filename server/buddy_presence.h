#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/session_table.h"
#include "server/store_requests.h"

// Who has whom as a buddy, and the presence messages that follow from it. Every change to a
// session's buddies goes through here, which keeps the index from a name to its watchers.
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
    // Also forgets whom this user watched, as the session ends.
    void AnnounceOffline(ClientId id);
    // A user of another node came or went: its watchers here get code (online or offline).
    void AnnounceElsewhere(std::string_view name, std::string_view code);

  private:
    void Added(ClientId adder, ChatSession& session, const std::optional<Account>& account,
               const std::string& name);
    void Announce(std::string_view name, std::string_view code, ClientId except);
    void AddBuddy(ClientId id, ChatSession& session, const std::string& name);
    void ForgetBuddies(ClientId id, ChatSession& session);
    void Unwatch(ClientId id, std::string_view name);
    std::string StateMessage(std::string_view code, std::string_view name) const;
    static bool HasBuddy(const ChatSession& session, std::string_view name);

    SessionTable& sessions_;
    StoreRequests& store_;
    // Case-folded name: the logged-on sessions that have it as a buddy.
    std::unordered_map<std::string, std::vector<ClientId>> watchers_;
};
