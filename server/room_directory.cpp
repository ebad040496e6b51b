/*
 * Keeps the chat rooms, their members and the joiners waiting for an owner's answer, and tells the
 * clients of each change. A join goes from RequestJoin either straight to Admit or into the room's
 * waiting list until Answer settles it. Session and room point at each other: session.room matches
 * room.members, and session.pendingRoom matches room.waiting, so both sides must change together.
 * Sessions are looked up without a null check for members and joiners, so a client has to Leave
 * before its session is removed.
 */
#include "server/room_directory.h"

#include <algorithm>
#include <utility>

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

bool RoomDirectory::Contains(std::string_view name) const {
    return byFoldedName_.contains(ToLowerAscii(name));
}

void RoomDirectory::Create(ClientId creator, std::string_view name) {
    ChatSession* session = sessions_.Find(creator);
    // Checked before Leave, which may close the creator's own room and free its name. The owner of
    // "Den" who asks for "den" is therefore refused, and "Den" closes all the same.
    const bool taken = !IsAcceptableName(name) || FindRoom(name);
    Leave(creator);
    if (taken) {
        sessions_.Send(creator, codes::kRoomNameTaken);
        return;
    }
    // Sessions keep pointers to rooms and byFoldedName_ keeps iterators, so a room must stay where
    // it is while others are added or erased.
    rooms_.push_back(ChatRoom{.id = ++lastRoomId_, .name = std::string(name), .owner = creator});
    ChatRoom& room = rooms_.back();
    byFoldedName_.emplace(ToLowerAscii(name), std::prev(rooms_.end()));
    AddMember(room, creator, *session->link);
    Seat(creator, *session, &room);
    sessions_.SendToAllLoggedOn(ComposeMessage(codes::kRoomAdded, {std::string(name)}));
    sessions_.Send(creator, ComposeMessage(codes::kRoomJoined, {MemberEntry(creator)}));
}

void RoomDirectory::RequestJoin(ClientId joiner, std::string_view roomName) {
    // An empty name is ignored and the joiner stays where they are, whereas an unknown name makes
    // them leave first.
    if (roomName.empty()) {
        return;
    }
    ChatRoom* room = FindRoom(roomName);
    if (!room) {
        Leave(joiner);
        sessions_.Send(joiner, codes::kJoinRejected);
        return;
    }
    RequestJoin(joiner, *sessions_.Find(joiner), *room);
}

void RoomDirectory::RequestJoin(ClientId joiner, ChatSession& session, ChatRoom& room) {
    // Asking for the room one is in only sends the member list again; nobody else is told.
    if (session.room == &room) {
        sessions_.Send(joiner, ComposeMessage(codes::kRoomJoined, MemberEntries(room)));
        return;
    }
    // A repeated request is dropped, so a joiner stands in the waiting list once and the owner is
    // asked once.
    if (session.pendingRoom == &room) {
        return;
    }
    // This can close the room the joiner owns, but never the one asked for, since the joiner is
    // not in it; the reference stays valid.
    Leave(joiner);
    ChatSession* owner = sessions_.Find(room.owner);
    // With the owner gone or seated elsewhere nobody could answer, so the joiner is let in at
    // once, as is the owner.
    if (room.owner == joiner || !owner || owner->room != &room) {
        Admit(room, joiner);
        return;
    }
    room.waiting.push_back(joiner);
    session.pendingRoom = &room;
    sessions_.Send(room.owner, ComposeMessage(codes::kJoinRequest, {session.name}));
}

void RoomDirectory::RequestJoinBuddy(ClientId joiner, std::string_view buddy) {
    const ChatSession* buddySession = sessions_.FindOnline(buddy);
    if (!buddySession || !buddySession->room) {
        Leave(joiner);
        sessions_.Send(joiner, ComposeMessage(codes::kBuddyNotInRoom, {std::string(buddy)}));
        return;
    }
    RequestJoin(joiner, *sessions_.Find(joiner), *buddySession->room);
}

void RoomDirectory::Answer(ClientId owner, std::string_view verdict, std::string_view joinerName) {
    ChatRoom* room = sessions_.Find(owner)->room;
    // Only an owner seated in their own room may answer.
    if (!room || room->owner != owner) {
        return;
    }
    const auto joiner = std::find_if(room->waiting.begin(), room->waiting.end(), [&](ClientId id) {
        return EqualsIgnoringCase(sessions_.Find(id)->name, joinerName);
    });
    // A name that is not waiting is ignored, so an owner cannot pull in someone who has not asked
    // or has withdrawn.
    if (joiner == room->waiting.end()) {
        return;
    }
    // Copied first, because the erase invalidates the iterator.
    const ClientId joinerId = *joiner;
    room->waiting.erase(joiner);
    // Admit does not touch pendingRoom, so the request must be ended on both sides before it runs.
    sessions_.Find(joinerId)->pendingRoom = nullptr;
    // Any verdict other than YES, in whatever case, is a rejection.
    if (EqualsIgnoringCase(verdict, "YES")) {
        Admit(*room, joinerId);
    } else {
        sessions_.Send(joinerId, codes::kJoinRejected);
    }
}

void RoomDirectory::Say(ClientId sender, std::string_view text) {
    const ChatSession* session = sessions_.Find(sender);
    const ChatRoom* room = session->room;
    if (!room || text.empty()) {
        return;
    }
    // The sender is a member too and gets their own line back.
    SendToMembers(*room, FrameFields(codes::kRoomTextLine, {session->name, text}));
}

// Does nothing for a client who neither waits nor sits in a room, so callers need not check.
void RoomDirectory::Leave(ClientId member) {
    Withdraw(member);
    LeaveRoom(member);
}

ChatRoom* RoomDirectory::FindRoom(std::string_view name) {
    const auto found = byFoldedName_.find(ToLowerAscii(name));
    return found == byFoldedName_.end() ? nullptr : &*found->second;
}

void RoomDirectory::Admit(ChatRoom& room, ClientId joiner) {
    LeaveRoom(joiner);
    ChatSession* session = sessions_.Find(joiner);
    const SharedMessage joined = FrameMessage(
        ComposeMessage(codes::kMemberJoined, {session->name, session->link->peerAddress()}));
    // Sent before the joiner is added, so only the others get it; the joiner gets the full list
    // below, which includes them.
    SendToMembers(room, joined);
    AddMember(room, joiner, *session->link);
    Seat(joiner, *session, &room);
    sessions_.Send(joiner, ComposeMessage(codes::kRoomJoined, MemberEntries(room)));
}

void RoomDirectory::LeaveRoom(ClientId member) {
    ChatSession* session = sessions_.Find(member);
    ChatRoom* room = session->room;
    if (!room) {
        return;
    }
    // The member is unseated and removed before the room may close, so CloseRoom deals only with
    // those who remain.
    Seat(member, *session, nullptr);
    RemoveMember(*room, member);
    // A room does not outlive its owner's stay. CloseRoom destroys it, so it must not be used
    // afterwards.
    if (room->owner == member || room->members.empty()) {
        CloseRoom(*room);
        return;
    }
    SendToMembers(*room, FrameFields(codes::kMemberLeft, {session->name}));
}

void RoomDirectory::Withdraw(ClientId joiner) {
    ChatSession* session = sessions_.Find(joiner);
    // The owner is not told that the request is gone; a later answer finds nobody waiting.
    if (ChatRoom* room = std::exchange(session->pendingRoom, nullptr)) {
        Erase(room->waiting, joiner);
    }
}

void RoomDirectory::CloseRoom(ChatRoom& room) {
    for (const ClientId member : room.members) {
        Seat(member, *sessions_.Find(member), nullptr);
    }
    // Going through RemoveMember takes each link out of the fan-out as well, which clearing the
    // list would not.
    while (!room.members.empty()) {
        RemoveMember(room, room.members.back());
    }
    for (const ClientId joiner : room.waiting) {
        sessions_.Find(joiner)->pendingRoom = nullptr;
        sessions_.Send(joiner, codes::kJoinRejected);
    }
    if (events_) {
        // Told while the room still exists, since it is passed by reference.
        events_->Closed(room);
    }
    // The message and the map entry both need the room's name, so they are made before the room is
    // erased. The map entry goes last because it holds the iterator to the room.
    const std::string closed = ComposeMessage(codes::kRoomClosed, {room.name});
    const auto entry = byFoldedName_.find(ToLowerAscii(room.name));
    rooms_.erase(entry->second);
    byFoldedName_.erase(entry);
    sessions_.SendToAllLoggedOn(closed);
}

void RoomDirectory::Seat(ClientId id, ChatSession& session, ChatRoom* room) {
    // Rooms are assigned to sessions only here, so that events_ hears of every change.
    session.room = room;
    if (events_) {
        events_->Seated(id, room);
    }
}

void RoomDirectory::AddMember(ChatRoom& room, ClientId member, ClientLink& link) {
    room.members.push_back(member);
    // Each member is reached in one way, through the fan-out or through soloLinks, so fannedOut
    // plus the size of soloLinks equals the number of members.
    if (fanOut_ && link.EnterFanOut(room.id)) {
        ++room.fannedOut;
    } else {
        room.soloLinks.push_back(&link);
    }
}

void RoomDirectory::RemoveMember(ChatRoom& room, ClientId member) {
    const auto at = std::find(room.members.begin(), room.members.end(), member);
    if (at == room.members.end()) {
        return;
    }
    room.members.erase(at);
    ClientLink& link = *sessions_.Find(member)->link;
    // A link not found among the solo ones must have entered the fan-out. This relies on the
    // session still having the link it was added with.
    if (std::erase(room.soloLinks, &link) == 0) {
        link.LeaveFanOut(room.id);
        --room.fannedOut;
    }
}

void RoomDirectory::SendToMembers(const ChatRoom& room, const SharedMessage& message) {
    // The count rises only when fanOut_ is set, so no null check is needed. With 3 members fanned
    // out and 2 solo, one ToRoom and two Sends reach all 5.
    if (room.fannedOut > 0) {
        fanOut_->ToRoom(room.id, message);
    }
    for (ClientLink* link : room.soloLinks) {
        link->Send(message);
    }
}

std::vector<std::string> RoomDirectory::MemberEntries(const ChatRoom& room) {
    std::vector<std::string> entries;
    for (const ClientId member : room.members) {
        entries.push_back(MemberEntry(member));
    }
    return entries;
}

std::string RoomDirectory::MemberEntry(ClientId member) {
    const ChatSession* session = sessions_.Find(member);
    return session->name + std::string(kMemberAddressSeparator) + session->link->peerAddress();
}
