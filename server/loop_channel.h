#pragma once

#include <asio/io_context.hpp>
#include <functional>

#include "server/client_link.h"
#include "server/loop_batches.h"

// The chat state's way to one connection loop. Commands are gathered while the chat state's
// event loop runs the handlers it has waiting, and handed to the connection loop in one batch
// after them. A shared message sent to several of the loop's connections goes into the batch
// once.
class LoopChannel {
  public:
    using HandCommands = std::function<void(CommandBatch& batch)>;

    // handCommands gets the batch and leaves it empty.
    LoopChannel(asio::io_context& stateLoop, HandCommands handCommands)
        : stateLoop_(stateLoop), handCommands_(std::move(handCommands)) {}
    LoopChannel(const LoopChannel&) = delete;
    LoopChannel& operator=(const LoopChannel&) = delete;

    void Adopt(SocketConnection* connection) { Add(LoopCommand::Kind::kAdopt, connection); }
    void Output(SocketConnection* connection, const SharedMessage& message);
    void OutputToLoggedOn(const SharedMessage& message);
    void OutputToRoom(RoomId room, const SharedMessage& message);
    void Seat(SocketConnection* connection, RoomId room);
    void Unseat(SocketConnection* connection, RoomId room);
    void LoggedOn(SocketConnection* connection) { Add(LoopCommand::Kind::kLoggedOn, connection); }
    void Read(SocketConnection* connection) { Add(LoopCommand::Kind::kRead, connection); }
    void Close(SocketConnection* connection) { Add(LoopCommand::Kind::kClose, connection); }
    void Drop(SocketConnection* connection) { Add(LoopCommand::Kind::kDrop, connection); }
    void Release(SocketConnection* connection) { Add(LoopCommand::Kind::kRelease, connection); }

  private:
    void Add(LoopCommand::Kind kind, SocketConnection* connection, RoomId room = 0);
    void AddOutput(LoopCommand::Kind kind, SocketConnection* connection, RoomId room,
                   const SharedMessage& message);
    // Hands a full batch over now, and has an empty one handed once the turn ends.
    void MakeRoom();
    void Hand();
    void HandSoon();

    asio::io_context& stateLoop_;
    HandCommands handCommands_;
    CommandBatch batch_;
    // Where the message last put into the batch sits in its bytes. Another message at the same
    // address is put in again unless its bytes are the same.
    const std::string* lastMessage_ = nullptr;
    std::uint32_t lastOffset_ = 0;
    bool handPosted_ = false;
};
