#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/broadcast.h"
#include "server/client_link.h"
#include "server/node_bus.h"
#include "server/users_elsewhere.h"

using ClientId = std::uint64_t;

struct ChatRoom;

struct ChatSession {
    ClientLink* link = nullptr;
    bool loggedOn = false;
    std::string name;  // the account's name, once logged on
    std::int64_t accountId = 0;
    std::vector<std::string> buddies;
    ChatRoom* room = nullptr;         // the room this user is in
    ChatRoom* pendingRoom = nullptr;  // the room whose owner is asked to admit this user
    std::size_t loggedOnSlot = 0;     // its place among the logged-on links, while logged on
    // On a service of several nodes: the node whose room this user last asked for, and the room
    // it sits in there (empty while none).
    std::optional<NodeRef> remoteHome;
    std::string remoteRoom;
    std::uint64_t remoteVisit =
        0;  // new for each home asked, so late records of an old visit are told apart
    // Set once the connection has closed; worker threads read it to skip work for it.
    std::shared_ptr<std::atomic<bool>> disconnected = std::make_shared<std::atomic<bool>>(false);
};

// Every connected client, and the logged-on ones by name (letter case ignored).
class SessionTable {
  public:
    ClientId Add(ClientLink& link);
    void Remove(ClientId id);

    ChatSession* Find(ClientId id);
    const ChatSession* Find(ClientId id) const;
    // The logged-on session of that name, or nullptr.
    ChatSession* FindOnline(std::string_view name);
    ClientId OnlineId(std::string_view name) const;  // 0 when that name is not logged on

    void MarkLoggedOn(ClientId id, const std::string& name, std::int64_t accountId);
    void MarkLoggedOff(ClientId id);

    void Send(ClientId id, std::string_view message);
    void Send(ClientId id, const SharedMessage& message);
    // One buffer, shared by the queues of every logged-on client; through the broadcast when
    // there is one (the connections learn who has logged on from ClientLink::LoggedOn).
    void SendToAllLoggedOn(std::string_view message);
    // Logged on here or at another node of the service.
    bool IsOnlineAnywhere(std::string_view name) const;
    // To the user of that name, here or at the node that holds it.
    void SendToUser(std::string_view name, std::string_view message);
    void SeeUsersElsewhere(UsersElsewhere& elsewhere) { elsewhere_ = &elsewhere; }
    void BroadcastThrough(Broadcast& broadcast) { broadcast_ = &broadcast; }
    std::vector<ClientId> AllIds() const;

  private:
    ClientId nextId_ = 1;
    std::unordered_map<ClientId, ChatSession> sessions_;
    std::unordered_map<std::string, ClientId> onlineByName_;  // keys in lower case
    // The logged-on sessions side by side, for messages to all of them.
    std::vector<std::pair<ClientId, ClientLink*>> loggedOn_;
    Broadcast* broadcast_ = nullptr;
    UsersElsewhere* elsewhere_ = nullptr;
};
