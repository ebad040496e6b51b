/*
 * Decides whether a request is served from this node's tables or queued in the outbox for another
 * node, and carries out what other nodes ask in return. Registry events from the bus fill the maps
 * of users and rooms elsewhere, which these decisions read; payloads are split into records that
 * Handle passes to one method per kind. A visit is kept on both sides: the user's session holds
 * remoteHome, remoteRoom and remoteVisit, and the home holds a proxy under the node id and the
 * reference built from that visit.
 */
#include "server/cluster_relay.h"

#include <charconv>
#include <chrono>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/server_message.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"
#include "server/input_framer.h"
#include "server/node_kinds.h"
#include "server/server_log.h"

namespace {
constexpr std::size_t kMaxServerHosts = 10;
constexpr std::size_t kMaxAddressLength = 64;
// More than any node serves: a node that asks for more proxies is faulty.
constexpr std::size_t kMaxProxiesPerNode = 65536;

std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same on every node
    for (const char c : name) {
        // The cast matters where plain char is signed: a byte above 127 would be sign-extended and
        // change the high bits, so nodes on different platforms would disagree. The product wraps
        // modulo 2^64, which FNV relies on.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

std::optional<ClientId> ParseId(std::string_view text) {
    ClientId id = 0;
    // from_chars stops at the first character that is no digit, so the comparison with the end
    // refuses "12x" although 12 was read.
    if (text.empty() || text.size() > 20 ||
        std::from_chars(text.data(), text.data() + text.size(), id).ptr !=
            text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

// Restricts length and alphabet without parsing: digits, hex letters, dots and colons cover IPv4
// and IPv6 text.
bool IsAcceptableAddress(std::string_view address) {
    return !address.empty() && address.size() <= kMaxAddressLength &&
           address.find_first_not_of("0123456789abcdefABCDEF.:") == std::string_view::npos;
}

bool IsAcceptableText(std::string_view text) {
    return text.size() <= InputFramer::kMaxMessageLength && text.find('\0') == text.npos;
}

bool IsRoomOrNone(std::string_view room) {
    return room.empty() || IsAcceptableName(room);
}

// What one node may ask another to hand to a user by name.
bool IsMessageForUser(std::string_view message) {
    const std::string code = ServerMessage::FromText(message).code();
    return IsAcceptableText(message) &&
           (code == codes::kWatcherAdded || code == codes::kWatcherRemoved ||
            code == codes::kComplaintCount);
}
}  // namespace

ClusterRelay::ClusterRelay(asio::io_context& loop, SessionTable& sessions, RoomDirectory& rooms,
                           BuddyPresence& presence, NodeBus* bus, Hooks hooks)
    : loop_(loop),
      sessions_(sessions),
      rooms_(rooms),
      presence_(presence),
      bus_(bus),
      hooks_(std::move(hooks)) {
    // Without a bus outbox_ stays disengaged, and so do the maps that describe other nodes. A
    // method that uses outbox_ must therefore test bus_ first, or have found an entry in one of
    // those maps or a session with a remoteHome.
    if (bus_) {
        outbox_.emplace(loop_, *bus_);
        rooms_.TellEvents(*this);
        sessions_.SeeUsersElsewhere(*this);
    }
}

void ClusterRelay::Start() {
    if (!bus_) {
        return;
    }
    // The handlers capture this, so the relay must outlive the last call the bus makes to them.
    bus_->Start({
        .nodeUp = [](const LiveNode& node) { LogEvent("node " + node.ref.id + " is live"); },
        .nodeDown = [this](const NodeRef& node) { NodeDown(node); },
        .changed = [this](Registry registry, const std::string& key,
                          const RegistryEntry* entry) { Changed(registry, key, entry); },
        .message = [this](const NodeRef& from,
                          std::string_view payload) { Received(from, payload); },
        .cutOff = [this] { CutOff(); },
    });
}

void ClusterRelay::Join(ClientId id, std::string_view room) {
    const auto remote = bus_ ? roomsElsewhere_.find(ToLowerAscii(room)) : roomsElsewhere_.end();
    // An empty name goes to the local directory without giving up a seat at another node; a named
    // room that is not known elsewhere is treated as local, and the seat elsewhere is left first.
    if (room.empty() || remote == roomsElsewhere_.end()) {
        if (!room.empty()) {
            LeaveElsewhere(id);
        }
        rooms_.RequestJoin(id, room);
        return;
    }
    rooms_.Leave(id);
    ChatSession& session = *sessions_.Find(id);
    const NodeRef& home = remote->second.node;
    // Moving between two rooms of one home keeps the visit number, so the home finds the same
    // proxy and only changes its room. A new home, or a return after leaving, gets a fresh number,
    // which makes late records of the earlier visit recognizable.
    if (session.remoteHome != home) {
        LeaveElsewhere(id);
        session.remoteHome = home;
        session.remoteVisit = nextVisit_++;
    }
    // ProxyJoins reads these four fields by position, so the two must change together. The address
    // goes along because the home has only the proxy, not the user's own connection.
    outbox_->Add(home, node_kinds::kJoin,
                 {ClientRef(id, session), session.name, session.link->peerAddress(), room});
}

void ClusterRelay::Create(ClientId id, std::string_view room) {
    if (!bus_) {
        rooms_.Create(id, room);
        return;
    }
    LeaveElsewhere(id);
    const std::string key = ToLowerAscii(room);
    // A quick refusal from what this node knows already. It cannot settle a race, since another
    // node may be creating the same name right now; the claim below decides that.
    if (!IsAcceptableName(room) || rooms_.Contains(room) || roomsElsewhere_.contains(key)) {
        rooms_.Leave(id);
        sessions_.Send(id, codes::kRoomNameTaken);
        return;
    }
    rooms_.Leave(id);
    // The claim is answered later. Until then input stays paused, so that the user's next request
    // is not handled before the room exists.
    sessions_.Find(id)->link->PauseInput();
    bus_->Claim(Registry::kRooms, key, std::string(room),
                [this, id, key, name = std::string(room)](bool claimed, std::uint64_t revision) {
                    ChatSession* session = sessions_.Find(id);
                    // The user may have gone or logged off while the claim was under way. The name
                    // must then be given back, or it would stay taken with no room behind it.
                    if (claimed && (!session || !session->loggedOn)) {
                        bus_->Release(Registry::kRooms, key);
                    }
                    if (!session) {
                        return;
                    }
                    if (claimed && session->loggedOn) {
                        // The revision is recorded before the room is created, so that a Closed
                        // event for the room finds it and releases the name.
                        localRoomRevisions_[key] = revision;
                        roomOrder_[revision] = name;
                        rooms_.Create(id, name);
                    } else if (session->loggedOn) {
                        sessions_.Send(id, codes::kRoomNameTaken);
                    }
                    // Reached on success, on refusal and when the session has logged off, so that
                    // each path with a session left undoes the pause.
                    session->link->ResumeInput();
                });
}

void ClusterRelay::JoinBuddy(ClientId id, std::string_view buddy) {
    if (!bus_) {
        rooms_.RequestJoinBuddy(id, buddy);
        return;
    }
    if (const ChatSession* local = sessions_.FindOnline(buddy)) {
        // A buddy on this node may sit in a local room, in a room of another node, or nowhere. In
        // the last two cases remoteRoom, empty when there is none, says where to go.
        if (local->room) {
            LeaveElsewhere(id);
            rooms_.RequestJoinBuddy(id, buddy);
        } else {
            JoinBuddysRoom(id, buddy, local->remoteRoom);
        }
        return;
    }
    const auto elsewhere = usersElsewhere_.find(ToLowerAscii(buddy));
    if (elsewhere == usersElsewhere_.end()) {
        JoinBuddysRoom(id, buddy, "");
        return;
    }
    ChatSession& session = *sessions_.Find(id);
    session.link->PauseInput();
    // Only the buddy's node knows the room. The query is stored under the asker's id, one at a
    // time, and AnswerBuddyQuery lifts the pause when the answer comes or the node goes down.
    buddyQueries_[id] = {elsewhere->second.node, std::string(buddy)};
    outbox_->Add(elsewhere->second.node, node_kinds::kWhere, {std::to_string(id), buddy});
}

void ClusterRelay::JoinBuddysRoom(ClientId id, std::string_view buddy, const std::string& room) {
    if (!room.empty()) {
        Join(id, room);
        return;
    }
    LeaveElsewhere(id);
    rooms_.Leave(id);
    sessions_.Send(id, ComposeMessage(codes::kBuddyNotInRoom, {std::string(buddy)}));
}

void ClusterRelay::Say(ClientId id, std::string_view text) {
    if (!bus_) {
        rooms_.Say(id, text);
        return;
    }
    const ChatSession& session = *sessions_.Find(id);
    // A user seated nowhere also goes to the local directory. A visitor's line is forwarded
    // without waiting for the home's seat record, because the home knows whether its proxy sits in
    // a room.
    if (session.room || !session.remoteHome) {
        rooms_.Say(id, text);
        return;
    }
    outbox_->Add(*session.remoteHome, node_kinds::kSay, {ClientRef(id, session), text});
}

void ClusterRelay::LoggingOn(const std::string& name) {
    if (!bus_) {
        return;
    }
    // Clears the entry of the other node at once instead of waiting for the bus, so that the name
    // is not counted as online in two places. The name is copied first, since erasing the entry
    // destroys it.
    const std::string key = ToLowerAscii(name);
    const auto elsewhere = usersElsewhere_.find(key);
    if (elsewhere != usersElsewhere_.end()) {
        // The other node closes its session when it sees this one's entry.
        const std::string shown = elsewhere->second.name;
        usersElsewhere_.erase(elsewhere);
        presence_.AnnounceElsewhere(shown, codes::kBuddyOffline);
    }
    // Counted before the write, so that an entry of another node arriving meanwhile is recognized
    // as older. OnlineChanged counts down when this node's own entry comes back.
    ++ownLogOnsUnseen_[key];
    bus_->Put(Registry::kOnline, key, name);
}

void ClusterRelay::LoggingOff(ClientId id) {
    if (!bus_) {
        return;
    }
    LeaveElsewhere(id);
    // With the query gone a late answer is ignored, so nothing else would lift the pause that
    // JoinBuddy set.
    if (buddyQueries_.erase(id) > 0) {
        sessions_.Find(id)->link->ResumeInput();
    }
    const ChatSession& session = *sessions_.Find(id);
    // Only the session that currently holds the name may release it; a session that never got the
    // name or has lost it leaves the entry alone.
    if (sessions_.OnlineId(session.name) == id) {
        const std::string key = ToLowerAscii(session.name);
        // A write that never came back (the bus lost it) must not shield the name for good.
        ownLogOnsUnseen_.erase(key);
        bus_->Release(Registry::kOnline, key);
    }
}

void ClusterRelay::Banish(const std::string& name) {
    // An id of 0 means that no local session has the name. A name online nowhere is passed over
    // silently.
    if (const ClientId id = sessions_.OnlineId(name)) {
        sessions_.Send(id, codes::kBanned);
        hooks_.banish(id);
    } else if (const auto found = usersElsewhere_.find(ToLowerAscii(name));
               found != usersElsewhere_.end()) {
        outbox_->Add(found->second.node, node_kinds::kBanish, {name});
    }
}

std::vector<std::string> ClusterRelay::RoomNames() const {
    if (!bus_) {
        return rooms_.Names();
    }
    std::vector<std::string> names;
    // The map is sorted by revision, so walking it gives the order of creation: a room claimed at
    // revision 12 comes before one claimed at 15, whichever nodes hold them.
    for (const auto& [revision, name] : roomOrder_) {
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> ClusterRelay::ServerHostsFor(
    const std::string& name, const std::vector<std::string>& configured) const {
    if (!bus_) {
        return configured;
    }
    const std::vector<LiveNode> nodes = bus_->LiveNodes();
    std::vector<std::string> hosts;
    // The empty check avoids a remainder by zero. With 12 nodes and a start of 11 the list is node
    // 11, then nodes 0 to 8, ten in all; with 3 nodes and a start of 2 it is 2, 0, 1.
    const std::size_t start = nodes.empty() ? 0 : NameHash(ToLowerAscii(name)) % nodes.size();
    for (std::size_t i = 0; i < nodes.size() && hosts.size() < kMaxServerHosts; ++i) {
        hosts.push_back(nodes[(start + i) % nodes.size()].publicAddress);
    }
    return hosts;
}

// Answers from the other nodes' entries only; sessions of this node are not looked at.
bool ClusterRelay::IsOnline(std::string_view name) const {
    return usersElsewhere_.contains(ToLowerAscii(name));
}

void ClusterRelay::SendToUser(std::string_view name, std::string_view message) {
    const auto found = usersElsewhere_.find(ToLowerAscii(name));
    if (found != usersElsewhere_.end()) {
        // The receiving node's ToUser accepts only the codes listed in IsMessageForUser, so a new
        // kind of message must be added there or it is dropped on arrival.
        outbox_->Add(found->second.node, node_kinds::kToUser, {name, message});
    }
}

void ClusterRelay::Seated(ClientId id, const ChatRoom* room) {
    // Sessions without a proxy key belong to this node's own users and need no record. For a
    // proxy, the user's node learns its room this way, with an empty name when it has none.
    const auto key = proxyKeys_.find(id);
    if (key == proxyKeys_.end()) {
        return;
    }
    const RemoteLink& link = *proxies_.at(key->second).link;
    outbox_->Add(link.node(), node_kinds::kSeat,
                 {key->second.second, room ? std::string_view(room->name) : std::string_view()});
}

void ClusterRelay::Closed(const ChatRoom& room) {
    const std::string key = ToLowerAscii(room.name);
    const auto revision = localRoomRevisions_.find(key);
    if (revision == localRoomRevisions_.end()) {
        return;
    }
    roomOrder_.erase(revision->second);
    localRoomRevisions_.erase(revision);
    // The refusals of the room's waiting joiners go out before the room's end is written, so
    // that their nodes tell them in that order, as one node does.
    outbox_->Flush();
    bus_->Release(Registry::kRooms, key);
}

void ClusterRelay::Changed(Registry registry, const std::string& key, const RegistryEntry* entry) {
    if (registry == Registry::kOnline) {
        OnlineChanged(key, entry);
    } else {
        RoomChanged(key, entry);
    }
}

void ClusterRelay::OnlineChanged(const std::string& key, const RegistryEntry* entry) {
    const auto unseen = ownLogOnsUnseen_.find(key);
    if (entry && entry->node == bus_->self()) {
        // The echo of this node's own write. Once the count reaches 0 the shield is gone, and an
        // entry of another node seen from then on is a newer log-on.
        if (unseen != ownLogOnsUnseen_.end() && --unseen->second == 0) {
            ownLogOnsUnseen_.erase(unseen);
        }
        return;
    }
    if (entry && unseen != ownLogOnsUnseen_.end()) {
        return;  // written before this node's own log-on of the name, which wins
    }
    // An old entry is taken down even when a new one follows, so buddies of a user who moves from
    // one other node to a third see offline and then online.
    if (const auto old = usersElsewhere_.find(key); old != usersElsewhere_.end()) {
        const std::string shown = old->second.name;
        usersElsewhere_.erase(old);
        presence_.AnnounceElsewhere(shown, codes::kBuddyOffline);
    }
    if (!entry) {
        return;
    }
    // One name has one session across the nodes. Suppose Ann is logged on here and her write has
    // come back: an entry from another node is then later than hers, and this session gives way.
    if (const ClientId local = sessions_.OnlineId(entry->name)) {
        hooks_.replaced(local);
    }
    usersElsewhere_[key] = *entry;
    presence_.AnnounceElsewhere(entry->name, codes::kBuddyOnline);
}

void ClusterRelay::RoomChanged(const std::string& key, const RegistryEntry* entry) {
    if (!entry) {
        ForgetRoomElsewhere(key);
        return;
    }
    // Own rooms come back here as echoes of their claims and are already recorded. A name known
    // elsewhere keeps its first entry until an empty one removes it, so the room is not announced
    // twice.
    if (entry->node == bus_->self() || roomsElsewhere_.contains(key) ||
        localRoomRevisions_.contains(key)) {
        return;
    }
    roomsElsewhere_[key] = *entry;
    roomOrder_[entry->revision] = entry->name;
    sessions_.SendToAllLoggedOn(ComposeMessage(codes::kRoomAdded, {entry->name}));
}

void ClusterRelay::ForgetRoomElsewhere(const std::string& key) {
    const auto found = roomsElsewhere_.find(key);
    // The release of one of this node's own rooms also ends up here and finds nothing, so it is
    // not announced as a room elsewhere.
    if (found == roomsElsewhere_.end()) {
        return;
    }
    const std::string name = found->second.name;
    roomOrder_.erase(found->second.revision);
    roomsElsewhere_.erase(found);
    sessions_.SendToAllLoggedOn(ComposeMessage(codes::kRoomClosed, {name}));
}

void ClusterRelay::NodeDown(const NodeRef& node) {
    LogEvent("node " + node.id + " is gone");
    // Keys are collected first because erasing inside the loop would invalidate its iterator. The
    // same holds for the rooms and the waiting queries below.
    std::vector<std::string> users;
    for (const auto& [key, entry] : usersElsewhere_) {
        if (entry.node == node) {
            users.push_back(key);
        }
    }
    for (const auto& key : users) {
        const std::string shown = usersElsewhere_.at(key).name;
        usersElsewhere_.erase(key);
        presence_.AnnounceElsewhere(shown, codes::kBuddyOffline);
    }
    std::vector<std::string> rooms;
    for (const auto& [key, entry] : roomsElsewhere_) {
        if (entry.node == node) {
            rooms.push_back(key);
        }
    }
    for (const auto& key : rooms) {
        ForgetRoomElsewhere(key);
    }
    for (const ClientId id : sessions_.AllIds()) {
        ChatSession& session = *sessions_.Find(id);
        // Cleared directly instead of through LeaveElsewhere, which would queue a leave record for
        // a node that is gone. It comes before the buddy queries, whose answers do call
        // LeaveElsewhere.
        if (session.remoteHome == node) {
            session.remoteHome.reset();
            session.remoteRoom.clear();
        }
    }
    RemoveProxiesOf(node.id);
    std::vector<ClientId> waiting;
    for (const auto& [id, query] : buddyQueries_) {
        if (query.node == node) {
            waiting.push_back(id);
        }
    }
    for (const ClientId id : waiting) {
        // An empty room ends the wait as if the buddy sat nowhere; without it the asker's input
        // would stay paused.
        AnswerBuddyQuery(id, "");
    }
    // Last, because removing proxies can still queue seat records for this node.
    outbox_->Forget(node);
}

void ClusterRelay::CutOff() {
    LogEvent("cut off from the other nodes: closing every connection");
    // Unlike NodeDown, nothing below is announced to users, since their connections are being
    // closed.
    hooks_.closeAll();
    std::vector<std::string> nodes;
    for (const auto& [key, proxy] : proxies_) {
        // A node with several proxies is listed several times; the repeated calls find nothing
        // left to remove.
        nodes.push_back(key.first);
    }
    for (const auto& node : nodes) {
        RemoveProxiesOf(node);
    }
    usersElsewhere_.clear();
    // Only other nodes' rooms leave the order. This node's own stay until Closed removes them.
    for (const auto& [key, entry] : roomsElsewhere_) {
        roomOrder_.erase(entry.revision);
    }
    roomsElsewhere_.clear();
    ownLogOnsUnseen_.clear();
}

void ClusterRelay::Received(const NodeRef& from, std::string_view payload) {
    const auto records = ReadNodeRecords(payload);
    if (!records) {
        LogRejected(from, "a malformed payload");
        return;
    }
    for (const NodeRecord& record : *records) {
        // One bad record does not stop the rest of the payload, which is handled in order. False
        // means malformed, of unknown kind or over the proxy limit; a well-formed record for a
        // session, proxy or query that has gone returns true, since messages may cross on the way.
        if (!Handle(from, record)) {
            LogRejected(from, "a malformed " + Printable(record.kind) + " record");
        }
    }
}

bool ClusterRelay::Handle(const NodeRef& from, const NodeRecord& record) {
    const std::vector<std::string>& fields = record.fields;
    const std::string_view kind = record.kind;
    if (kind == node_kinds::kDeliver) {
        return Deliver(from, fields);
    }
    if (kind == node_kinds::kSay) {
        return ProxySays(from, fields);
    }
    if (kind == node_kinds::kJoin) {
        return ProxyJoins(from, fields);
    }
    if (kind == node_kinds::kLeave) {
        return ProxyLeaves(from, fields);
    }
    if (kind == node_kinds::kSeat) {
        return Seat(from, fields);
    }
    if (kind == node_kinds::kWhere) {
        return AnswerWhere(from, fields);
    }
    if (kind == node_kinds::kBuddyRoom) {
        return BuddyRoomAnswered(from, fields);
    }
    if (kind == node_kinds::kToUser) {
        return ToUser(fields);
    }
    if (kind == node_kinds::kBanish) {
        return BanishHere(fields);
    }
    return false;
}

// fields: client reference, user name, address, room.
bool ClusterRelay::ProxyJoins(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() != 4 || fields[0].size() > 48 || !IsAcceptableName(fields[1]) ||
        !IsAcceptableAddress(fields[2]) || !IsAcceptableName(fields[3])) {
        return false;
    }
    const auto known = proxies_.find({from.id, fields[0]});
    // The limit applies to new proxies only, so a node that has reached it can still move the
    // users it already has here.
    if (known == proxies_.end() && proxiesPerNode_[from.id] >= kMaxProxiesPerNode) {
        return false;
    }
    Proxy& proxy = proxies_[{from.id, fields[0]}];
    if (!proxy.link) {
        ++proxiesPerNode_[from.id];
        proxy.link = std::make_unique<RemoteLink>(*outbox_, from, fields[0], fields[2]);
        // The session is given the link by reference, so the proxy owns it on the heap and
        // RemoveProxy must end the session before the link.
        proxy.id = sessions_.Add(*proxy.link);
        proxyKeys_[proxy.id] = {from.id, fields[0]};
    }
    proxy.link->SetAddress(fields[2]);
    sessions_.Find(proxy.id)->name = fields[1];
    rooms_.RequestJoin(proxy.id, fields[3]);
    return true;
}

// fields: client reference, text.
bool ClusterRelay::ProxySays(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() != 2 || !IsAcceptableText(fields[1])) {
        return false;
    }
    const auto proxy = proxies_.find({from.id, fields[0]});
    if (proxy != proxies_.end()) {
        rooms_.Say(proxy->second.id, fields[1]);
    }
    return true;
}

// fields: client reference.
bool ClusterRelay::ProxyLeaves(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() != 1) {
        return false;
    }
    RemoveProxy(from.id, fields[0]);
    return true;
}

// fields: the message, then client references.
bool ClusterRelay::Deliver(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() < 2 || !IsAcceptableText(fields[0])) {
        return false;
    }
    // Framed once and shared by all the recipients named in the record.
    const SharedMessage message = FrameMessage(fields[0]);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (ChatSession* session = VisitorOf(from, fields[i])) {
            session->link->Send(message);
        }
    }
    return true;
}

// fields: client reference, room (empty when none).
bool ClusterRelay::Seat(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() != 2 || !IsRoomOrNone(fields[1])) {
        return false;
    }
    if (ChatSession* session = VisitorOf(from, fields[0])) {
        // The home's word is the only source of a room name here; JoinBuddy and AnswerWhere read
        // it to find where a visitor sits.
        session->remoteRoom = fields[1];
    }
    return true;
}

// fields: asker's client id, buddy name.
bool ClusterRelay::AnswerWhere(const NodeRef& from, const std::vector<std::string>& fields) {
    if (fields.size() != 2 || !ParseId(fields[0]) || !IsAcceptableName(fields[1])) {
        return false;
    }
    std::string room;
    if (const ChatSession* buddy = sessions_.FindOnline(fields[1])) {
        room = buddy->room ? buddy->room->name : buddy->remoteRoom;
    }
    // The id and name are echoed so that the asker's node can match the answer to its query. A
    // buddy who has logged off meanwhile gives an empty room.
    outbox_->Add(from, node_kinds::kBuddyRoom, {fields[0], fields[1], room});
    return true;
}

// fields: asker's client id, buddy name, room (empty when none).
bool ClusterRelay::BuddyRoomAnswered(const NodeRef& from, const std::vector<std::string>& fields) {
    const auto id = fields.size() == 3 ? ParseId(fields[0]) : std::nullopt;
    if (!id || !IsAcceptableName(fields[1]) || !IsRoomOrNone(fields[2])) {
        return false;
    }
    const auto query = buddyQueries_.find(*id);
    // Id, node and name must all match. If session 7 asked for Ann, logged off and then asked for
    // Bob, the late answer about Ann is ignored.
    if (query != buddyQueries_.end() && query->second.node == from &&
        EqualsIgnoringCase(query->second.buddy, fields[1])) {
        AnswerBuddyQuery(*id, fields[2]);
    }
    return true;
}

void ClusterRelay::AnswerBuddyQuery(ClientId id, const std::string& room) {
    // The name is copied before its query is erased. The session must still exist, which
    // LoggingOff ensures by erasing the query of a user who leaves.
    const std::string buddy = buddyQueries_.at(id).buddy;
    buddyQueries_.erase(id);
    JoinBuddysRoom(id, buddy, room);
    sessions_.Find(id)->link->ResumeInput();
}

// fields: user name, message.
bool ClusterRelay::ToUser(const std::vector<std::string>& fields) {
    if (fields.size() != 2 || !IsAcceptableName(fields[0]) || !IsMessageForUser(fields[1])) {
        return false;
    }
    if (const ClientId id = sessions_.OnlineId(fields[0])) {
        sessions_.Send(id, fields[1]);
    }
    return true;
}

// fields: user name.
bool ClusterRelay::BanishHere(const std::vector<std::string>& fields) {
    if (fields.size() != 1 || !IsAcceptableName(fields[0])) {
        return false;
    }
    if (const ClientId id = sessions_.OnlineId(fields[0])) {
        sessions_.Send(id, codes::kBanned);
        hooks_.banish(id);
    }
    return true;
}

ChatSession* ClusterRelay::VisitorOf(const NodeRef& home, std::string_view clientRef) {
    const auto dot = clientRef.find('.');
    const auto id = ParseId(clientRef.substr(0, dot));
    ChatSession* session = id ? sessions_.Find(*id) : nullptr;
    // The sender must be the user's current home, so another node cannot reach this session.
    // Comparing the whole reference refuses an earlier visit, a missing dot, and "07.3", which
    // parses to id 7 but is not how ClientRef writes it.
    if (!session || !session->loggedOn || session->remoteHome != home ||
        ClientRef(*id, *session) != clientRef) {
        return nullptr;
    }
    return session;
}

std::string ClusterRelay::ClientRef(ClientId id, const ChatSession& session) const {
    // Session 7 on visit 3 gives "7.3"; after it changes home on visit 4, "7.4".
    return std::to_string(id) + "." + std::to_string(session.remoteVisit);
}

void ClusterRelay::LeaveElsewhere(ClientId id) {
    ChatSession& session = *sessions_.Find(id);
    if (!session.remoteHome) {
        return;
    }
    // Sent before the reset, which forgets where the record has to go.
    outbox_->Add(*session.remoteHome, node_kinds::kLeave, {ClientRef(id, session)});
    session.remoteHome.reset();
    session.remoteRoom.clear();
}

void ClusterRelay::RemoveProxy(const std::string& nodeId, const std::string& clientRef) {
    const auto found = proxies_.find({nodeId, clientRef});
    if (found == proxies_.end()) {
        return;
    }
    const ClientId id = found->second.id;
    // The proxy leaves its room while its key and link are still in place, because Seated looks
    // both up.
    rooms_.Leave(id);
    sessions_.Remove(id);
    proxyKeys_.erase(id);
    proxies_.erase(found);
    if (--proxiesPerNode_[nodeId] == 0) {
        proxiesPerNode_.erase(nodeId);
    }
}

void ClusterRelay::RemoveProxiesOf(const std::string& nodeId) {
    std::vector<std::string> refs;
    // The map sorts by node id first, so one node's proxies lie side by side. Their references are
    // copied because RemoveProxy erases the entries being walked.
    for (auto at = proxies_.lower_bound({nodeId, ""});
         at != proxies_.end() && at->first.first == nodeId; ++at) {
        refs.push_back(at->first.second);
    }
    for (const auto& ref : refs) {
        RemoveProxy(nodeId, ref);
    }
}

void ClusterRelay::LogRejected(const NodeRef& from, std::string_view what) {
    using Clock = std::chrono::steady_clock;
    // One limit for all nodes together, so a flood cannot fill the log. Of five rejections within
    // a second the first is logged and four are counted; the next one after that second reports
    // "and 4 more".
    static Clock::time_point lastLogged;
    static std::size_t unlogged = 0;
    const auto now = Clock::now();
    if (now - lastLogged < std::chrono::seconds(1)) {
        ++unlogged;
        return;
    }
    LogEvent("dropped " + std::string(what) + " from node " + Printable(from.id) +
             (unlogged ? " (and " + std::to_string(unlogged) + " more since the last)" : ""));
    lastLogged = now;
    unlogged = 0;
}
