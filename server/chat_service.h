#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <asio/io_context.hpp>
#include "protocol/server_message.h"

#include "server/account_desk.h"
#include "server/buddy_presence.h"
#include "server/complaint_desk.h"
#include "server/hash_workers.h"
#include "server/password_hasher.h"
#include "server/room_directory.h"
#include "server/session_table.h"
#include "server/store_requests.h"
#include "server/store_thread.h"

struct ServiceSettings {
    std::string messageOfTheDay;
    std::vector<std::string> serverHosts;
    bool createAccountAtLogOn = false;
};

// The chat protocol: every message a client sends, and what it makes the server send.
class ChatService {
  public:
    ChatService(asio::io_context& loop, StoreThread& store, const PasswordHasher& hasher,
                HashWorkers& workers, ServiceSettings settings);

    ClientId Connect(ClientLink& link);
    void Handle(ClientId id, std::string_view message);
    void Disconnect(ClientId id);
    // Closes every connection, as the server shuts down.
    void CloseAll();
    // Messages to every logged-on client go through the broadcast.
    void BroadcastThrough(Broadcast& broadcast) { sessions_.BroadcastThrough(broadcast); }

    // What the service holds, for checks from outside.
    const SessionTable& sessions() const { return sessions_; }
    const RoomDirectory& rooms() const { return rooms_; }

  private:
    void HandleBeforeLogOn(ClientId id, const ServerMessage& message);
    void HandleLoggedOn(ClientId id, const ServerMessage& message, std::string_view text);
    void BeginSession(ClientId id, const Account& account, std::vector<std::string> buddies);
    void SendGreeting(ClientId id);
    void EndSession(ClientId id);
    void Banish(ClientId id);

    ServiceSettings settings_;
    SessionTable sessions_;
    StoreRequests store_;
    RoomDirectory rooms_;
    BuddyPresence presence_;
    ComplaintDesk complaints_;
    AccountDesk accounts_;
};
