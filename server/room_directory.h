#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/room_events.h"
#include "server/room_fan_out.h"
#include "server/session_table.h"

struct ChatRoom {
    RoomId id = 0;
    std::string name;
    ClientId owner = 0;
    std::vector<ClientId> members;  // in the order they came in; the owner first
    std::vector<ClientId> waiting;  // joiners whose request the owner has not answered yet
    // The members' links that the room sends to one by one; the others hear it through the
    // room fan-out.
    std::vector<ClientLink*> soloLinks;
    std::size_t fannedOut = 0;
};

// The rooms, their members and the join requests put to their owners. A room lives while
// its owner is in it and it is not empty. Rooms are found by their case-folded name; each
// session points at its room and at the room it asks to join.
//
// A client empties its members list and closes its cameras as soon as it asks for another
// room (a join, a join to a buddy, a new room), and hides its chat window when that is
// refused. So a request for another room takes the session out of its room at once, whatever
// the answer will be; a join to the room it is in answers that room's members again.
class RoomDirectory {
  public:
    explicit RoomDirectory(SessionTable& sessions) : sessions_(sessions) {}

    std::vector<std::string> Names() const;
    bool Contains(std::string_view name) const;
    void TellEvents(RoomEvents& events) { events_ = &events; }
    // Members whose links can enter it hear their room through the fan-out from now on.
    void FanOutThrough(RoomFanOut& fanOut) { fanOut_ = &fanOut; }
    const std::list<ChatRoom>& all() const { return rooms_; }

    void Create(ClientId creator, std::string_view name);
    // Asks the owner, or admits at once when the owner is away; a repeated request for the
    // room the joiner already waits for is ignored, so the owner is asked once.
    void RequestJoin(ClientId joiner, std::string_view roomName);
    void RequestJoinBuddy(ClientId joiner, std::string_view buddy);
    void Answer(ClientId owner, std::string_view verdict, std::string_view joinerName);
    void Say(ClientId sender, std::string_view text);
    // Leaves the member's room and withdraws the member's unanswered join request.
    void Leave(ClientId member);

  private:
    ChatRoom* FindRoom(std::string_view name);
    void Seat(ClientId id, ChatSession& session, ChatRoom* room);
    void RequestJoin(ClientId joiner, ChatSession& session, ChatRoom& room);
    void Admit(ChatRoom& room, ClientId joiner);
    void AddMember(ChatRoom& room, ClientId member, ClientLink& link);
    void RemoveMember(ChatRoom& room, ClientId member);
    void SendToMembers(const ChatRoom& room, const SharedMessage& message);
    void LeaveRoom(ClientId member);
    void Withdraw(ClientId joiner);
    void CloseRoom(ChatRoom& room);
    std::vector<std::string> MemberEntries(const ChatRoom& room);
    std::string MemberEntry(ClientId member);

    SessionTable& sessions_;
    RoomEvents* events_ = nullptr;
    RoomFanOut* fanOut_ = nullptr;
    RoomId lastRoomId_ = 0;
    std::list<ChatRoom> rooms_;  // in the order they were created; a list keeps references
    std::unordered_map<std::string, std::list<ChatRoom>::iterator> byFoldedName_;
};
