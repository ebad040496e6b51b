#pragma once

#include <asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/buddy_presence.h"
#include "server/node_bus.h"
#include "server/node_message.h"
#include "server/node_outbox.h"
#include "server/remote_link.h"
#include "server/room_directory.h"
#include "server/session_table.h"
#include "server/users_elsewhere.h"

// Where a logged-on user's room requests go, and what this node shares with the other nodes
// of its service. Without a bus every request goes to this node's rooms: a service of one node.
//
// With a bus, a room lives at its home node, its owner's, which alone applies the rules of
// joining and sends every room event, so all members see one order. A user of another node
// sits in it as a proxy session whose link sends to the user's node; the user's node forwards
// the user's join, lines and leaving to the home, and learns from it where the user sits.
class ClusterRelay : public RoomEvents, public UsersElsewhere {
  public:
    struct Hooks {
        // Ends a local session and closes its connection.
        std::function<void(ClientId)> banish;
        // Closes a local session because its user logged on at another node.
        std::function<void(ClientId)> replaced;
        // Closes every local connection.
        std::function<void()> closeAll;
    };

    ClusterRelay(asio::io_context& loop, SessionTable& sessions, RoomDirectory& rooms,
                 BuddyPresence& presence, NodeBus* bus, Hooks hooks);

    // Joins the other nodes; throws when the bus cannot be reached.
    void Start();
    // False while this node cannot be sure the others count it live: it serves nobody then.
    bool StillLive() { return !bus_ || bus_->StillLive(); }

    void Join(ClientId id, std::string_view room);
    void Create(ClientId id, std::string_view room);
    void JoinBuddy(ClientId id, std::string_view buddy);
    void Say(ClientId id, std::string_view text);
    // After any older local session of that name has ended, before the new one announces
    // itself.
    void LoggingOn(const std::string& name);
    // Before the session ends: its seat elsewhere and its online entry go.
    void LoggingOff(ClientId id);
    // Tells a banned user so and closes it, here or at the node that holds it.
    void Banish(const std::string& name);

    // Every room of the service, in the order they were created.
    std::vector<std::string> RoomNames() const;
    // The live nodes' addresses, at most ten, starting at a place that depends on the name so
    // that the users of a node that dies spread over the others; without a bus, configured.
    std::vector<std::string> ServerHostsFor(const std::string& name,
                                            const std::vector<std::string>& configured) const;

    bool IsOnline(std::string_view name) const override;
    void SendToUser(std::string_view name, std::string_view message) override;
    void Seated(ClientId id, const ChatRoom* room) override;
    void Closed(const ChatRoom& room) override;

  private:
    struct Proxy {
        ClientId id = 0;
        std::unique_ptr<RemoteLink> link;
    };
    struct BuddyQuery {
        NodeRef node;
        std::string buddy;
    };

    void Changed(Registry registry, const std::string& key, const RegistryEntry* entry);
    void OnlineChanged(const std::string& key, const RegistryEntry* entry);
    void RoomChanged(const std::string& key, const RegistryEntry* entry);
    void NodeDown(const NodeRef& node);
    void CutOff();
    void Received(const NodeRef& from, std::string_view payload);
    bool Handle(const NodeRef& from, const NodeRecord& record);

    bool ProxyJoins(const NodeRef& from, const std::vector<std::string>& fields);
    bool ProxySays(const NodeRef& from, const std::vector<std::string>& fields);
    bool ProxyLeaves(const NodeRef& from, const std::vector<std::string>& fields);
    bool Deliver(const NodeRef& from, const std::vector<std::string>& fields);
    bool Seat(const NodeRef& from, const std::vector<std::string>& fields);
    bool AnswerWhere(const NodeRef& from, const std::vector<std::string>& fields);
    bool BuddyRoomAnswered(const NodeRef& from, const std::vector<std::string>& fields);
    bool ToUser(const std::vector<std::string>& fields);
    bool BanishHere(const std::vector<std::string>& fields);

    // The local session a record from its room's home is for, or null.
    ChatSession* VisitorOf(const NodeRef& home, std::string_view clientRef);
    std::string ClientRef(ClientId id, const ChatSession& session) const;
    void JoinBuddysRoom(ClientId id, std::string_view buddy, const std::string& room);
    void LeaveElsewhere(ClientId id);
    void ForgetRoomElsewhere(const std::string& key);
    void RemoveProxy(const std::string& nodeId, const std::string& clientRef);
    void RemoveProxiesOf(const std::string& nodeId);
    void AnswerBuddyQuery(ClientId id, const std::string& room);
    static void LogRejected(const NodeRef& from, std::string_view what);

    asio::io_context& loop_;
    SessionTable& sessions_;
    RoomDirectory& rooms_;
    BuddyPresence& presence_;
    NodeBus* bus_;
    Hooks hooks_;
    std::optional<NodeOutbox> outbox_;

    // Case-folded names of what other nodes hold.
    std::unordered_map<std::string, RegistryEntry> usersElsewhere_;
    std::unordered_map<std::string, RegistryEntry> roomsElsewhere_;
    // Every room of the service by the revision that created it; this node's rooms' revisions.
    std::map<std::uint64_t, std::string> roomOrder_;
    std::unordered_map<std::string, std::uint64_t> localRoomRevisions_;
    // Log-ons of this node whose write has not come back yet: an entry of another node seen
    // before it is older than this node's.
    std::unordered_map<std::string, int> ownLogOnsUnseen_;
    // Users of other nodes sitting in (or asking for) rooms of this node, by node id and the
    // client reference their node gave; their sessions by id.
    std::map<std::pair<std::string, std::string>, Proxy> proxies_;
    std::unordered_map<ClientId, std::pair<std::string, std::string>> proxyKeys_;
    std::unordered_map<std::string, std::size_t> proxiesPerNode_;
    std::unordered_map<ClientId, BuddyQuery> buddyQueries_;
    std::uint64_t nextVisit_ = 1;
};
