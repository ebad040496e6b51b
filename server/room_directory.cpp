#include "server/room_directory.h"

#include <algorithm>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"

namespace {
void Erase(std::vector<ClientId>& ids, ClientId id) {
    std::erase(ids, id);
}
}  // namespace

std::vector<std::string> RoomDirectory::Names() const {
    std::vector<std::string> names;
    for (const auto& room : rooms_) {
        names.push_back(room.name);
    }
    return names;
}

void RoomDirectory::Create(ClientId creator, std::string_view name) {
    ChatSession* session = sessions_.Find(creator);
    if (!IsAcceptableName(name) || FindRoom(name)) {
        sessions_.Send(creator, codes::kRoomNameTaken);
        return;
    }
    Leave(creator);
    rooms_.push_back(ChatRoom{std::string(name), creator, {creator}, {}});
    session->room = name;
    sessions_.SendToAllLoggedOn(ComposeMessage(codes::kRoomAdded, {std::string(name)}));
    sessions_.Send(creator, ComposeMessage(codes::kRoomJoined, {MemberEntry(creator)}));
}

void RoomDirectory::RequestJoin(ClientId joiner, std::string_view roomName) {
    if (roomName.empty()) {
        return;
    }
    ChatSession* session = sessions_.Find(joiner);
    ChatRoom* room = FindRoom(roomName);
    if (!room) {
        sessions_.Send(joiner, codes::kJoinRejected);
        return;
    }
    if (RoomOf(*session) == room || EqualsIgnoringCase(session->pendingRoom, room->name)) {
        return;
    }
    Withdraw(joiner);
    ChatSession* owner = sessions_.Find(room->owner);
    if (room->owner == joiner || !owner || RoomOf(*owner) != room) {
        Admit(*room, joiner);
        return;
    }
    room->waiting.push_back(joiner);
    session->pendingRoom = room->name;
    sessions_.Send(room->owner, ComposeMessage(codes::kJoinRequest, {session->name}));
}

void RoomDirectory::RequestJoinBuddy(ClientId joiner, std::string_view buddy) {
    const ChatSession* buddySession = sessions_.FindOnline(buddy);
    if (!buddySession || buddySession->room.empty()) {
        sessions_.Send(joiner, ComposeMessage(codes::kBuddyNotInRoom, {std::string(buddy)}));
        return;
    }
    RequestJoin(joiner, std::string(buddySession->room));
}

void RoomDirectory::Answer(ClientId owner, std::string_view verdict, std::string_view joinerName) {
    ChatRoom* room = RoomOf(*sessions_.Find(owner));
    if (!room || room->owner != owner) {
        return;
    }
    const auto joiner = std::find_if(room->waiting.begin(), room->waiting.end(), [&](ClientId id) {
        return EqualsIgnoringCase(sessions_.Find(id)->name, joinerName);
    });
    if (joiner == room->waiting.end()) {
        return;
    }
    const ClientId joinerId = *joiner;
    room->waiting.erase(joiner);
    sessions_.Find(joinerId)->pendingRoom.clear();
    if (EqualsIgnoringCase(verdict, "YES")) {
        Admit(*room, joinerId);
    } else {
        sessions_.Send(joinerId, codes::kJoinRejected);
    }
}

void RoomDirectory::Say(ClientId sender, std::string_view text) {
    const ChatSession* session = sessions_.Find(sender);
    const ChatRoom* room = RoomOf(*session);
    if (!room || text.empty()) {
        return;
    }
    const std::string line =
        ComposeMessage(codes::kRoomTextLine, {session->name, std::string(text)});
    for (const ClientId member : room->members) {
        sessions_.Send(member, line);
    }
}

void RoomDirectory::Leave(ClientId member) {
    Withdraw(member);
    LeaveRoom(member);
}

ChatRoom* RoomDirectory::FindRoom(std::string_view name) {
    const auto found = std::find_if(rooms_.begin(), rooms_.end(), [&](const ChatRoom& room) {
        return EqualsIgnoringCase(room.name, name);
    });
    return found == rooms_.end() ? nullptr : &*found;
}

ChatRoom* RoomDirectory::RoomOf(const ChatSession& session) {
    return session.room.empty() ? nullptr : FindRoom(session.room);
}

void RoomDirectory::Admit(ChatRoom& room, ClientId joiner) {
    LeaveRoom(joiner);
    ChatSession* session = sessions_.Find(joiner);
    const std::string joined =
        ComposeMessage(codes::kMemberJoined, {session->name, session->link->peerAddress()});
    std::vector<std::string> entries;
    for (const ClientId member : room.members) {
        entries.push_back(MemberEntry(member));
        sessions_.Send(member, joined);
    }
    entries.push_back(MemberEntry(joiner));
    room.members.push_back(joiner);
    session->room = room.name;
    sessions_.Send(joiner, ComposeMessage(codes::kRoomJoined, entries));
}

void RoomDirectory::LeaveRoom(ClientId member) {
    ChatSession* session = sessions_.Find(member);
    ChatRoom* room = RoomOf(*session);
    session->room.clear();
    if (!room) {
        return;
    }
    Erase(room->members, member);
    if (room->owner == member || room->members.empty()) {
        CloseRoom(*room);
        return;
    }
    const std::string left = ComposeMessage(codes::kMemberLeft, {session->name});
    for (const ClientId stayer : room->members) {
        sessions_.Send(stayer, left);
    }
}

void RoomDirectory::Withdraw(ClientId joiner) {
    ChatSession* session = sessions_.Find(joiner);
    if (ChatRoom* room = session->pendingRoom.empty() ? nullptr : FindRoom(session->pendingRoom)) {
        Erase(room->waiting, joiner);
    }
    session->pendingRoom.clear();
}

void RoomDirectory::CloseRoom(ChatRoom& room) {
    for (const ClientId member : room.members) {
        sessions_.Find(member)->room.clear();
    }
    for (const ClientId joiner : room.waiting) {
        sessions_.Find(joiner)->pendingRoom.clear();
        sessions_.Send(joiner, codes::kJoinRejected);
    }
    const std::string closed = ComposeMessage(codes::kRoomClosed, {room.name});
    rooms_.remove_if([&](const ChatRoom& candidate) { return &candidate == &room; });
    sessions_.SendToAllLoggedOn(closed);
}

std::string RoomDirectory::MemberEntry(ClientId member) {
    const ChatSession* session = sessions_.Find(member);
    return session->name + std::string(kMemberAddressSeparator) + session->link->peerAddress();
}
