#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <asio/io_context.hpp>
#include "protocol/server_message.h"

#include "server/account_desk.h"
#include "server/buddy_presence.h"
#include "server/cluster_relay.h"
#include "server/complaint_desk.h"
#include "server/hash_workers.h"
#include "server/node_bus.h"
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

// The chat protocol: every message a client sends, and what it makes the server send. With a
// bus, this node is one of several that serve one chat service together.
class ChatService {
  public:
    // Joins the other nodes when there is a bus; throws when it cannot be reached.
    ChatService(asio::io_context& loop, StoreThread& store, const PasswordHasher& hasher,
                HashWorkers& workers, ServiceSettings settings, NodeBus* bus = nullptr);

    ClientId Connect(ClientLink& link);
    void Handle(ClientId id, std::string_view message);
    void Disconnect(ClientId id);
    // Closes every connection, as the server shuts down.
    void CloseAll();
    // Messages to every logged-on client go through the broadcast.
    void BroadcastThrough(Broadcast& broadcast) { sessions_.BroadcastThrough(broadcast); }
    // And messages to a room through the room fan-out, for the members that can take it so.
    void FanOutRoomsThrough(RoomFanOut& fanOut) { rooms_.FanOutThrough(fanOut); }

    // What the service holds, for checks from outside.
    const SessionTable& sessions() const { return sessions_; }
    const RoomDirectory& rooms() const { return rooms_; }

  private:
    void HandleBeforeLogOn(ClientId id, const ServerMessage& message);
    void HandleLoggedOn(ClientId id, const ServerMessage& message);
    void BeginSession(ClientId id, const Account& account, std::vector<std::string> buddies);
    void SendGreeting(ClientId id);
    void EndSession(ClientId id);
    void Banish(ClientId id);
    // Closes a session whose user has logged on again elsewhere.
    void Replace(ClientId older);

    ServiceSettings settings_;
    SessionTable sessions_;
    StoreRequests store_;
    RoomDirectory rooms_;
    BuddyPresence presence_;
    ComplaintDesk complaints_;
    AccountDesk accounts_;
    ClusterRelay relay_;
};
