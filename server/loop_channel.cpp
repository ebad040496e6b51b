/*
 * Gathers commands in one batch that leaves by two ways: at once when MakeRoom finds it full, or
 * through a task posted to the state loop when the first command enters an empty batch. Output
 * commands hold only an offset and length into the batch's bytes, so repeated sends of one message
 * share a single copy.
 */
#include "server/loop_channel.h"

#include <asio/post.hpp>

namespace {
// A turn that gives this much output (a burst of notices to everyone, say) hands it over in
// parts, so that it is written before the rest is composed rather than held all at once.
constexpr std::size_t kMaxBatchCommands = 256 * 1024;
constexpr std::size_t kMaxBatchBytes = 4 * 1024 * 1024;
}  // namespace

void LoopChannel::Output(SocketConnection* connection, const SharedMessage& message) {
    AddOutput(LoopCommand::Kind::kOutput, connection, 0, message);
}

void LoopChannel::OutputToLoggedOn(const SharedMessage& message) {
    AddOutput(LoopCommand::Kind::kOutputToLoggedOn, nullptr, 0, message);
}

void LoopChannel::OutputToRoom(RoomId room, const SharedMessage& message) {
    AddOutput(LoopCommand::Kind::kOutputToRoom, nullptr, room, message);
}

void LoopChannel::Seat(SocketConnection* connection, RoomId room) {
    Add(LoopCommand::Kind::kSeat, connection, room);
}

void LoopChannel::Unseat(SocketConnection* connection, RoomId room) {
    Add(LoopCommand::Kind::kUnseat, connection, room);
}

void LoopChannel::AddOutput(LoopCommand::Kind kind, SocketConnection* connection, RoomId room,
                            const SharedMessage& message) {
    // Has to come before the offset is taken, since it may hand the batch over and so empty the
    // bytes.
    MakeRoom();
    const auto length = static_cast<std::uint32_t>(message->size());
    // A freed message's address can be used again by another, hence the comparison of bytes. Hand
    // resets the pointer, which also keeps substr from running with an offset from the previous
    // batch.
    if (message.get() != lastMessage_ ||
        std::string_view(batch_.bytes).substr(lastOffset_, length) != *message) {
        lastOffset_ = static_cast<std::uint32_t>(batch_.bytes.size());
        batch_.bytes.append(*message);
        lastMessage_ = message.get();
    }
    batch_.items.push_back({.kind = kind,
                            .length = length,
                            .connection = connection,
                            .offset = lastOffset_,
                            .room = room});
}

void LoopChannel::Add(LoopCommand::Kind kind, SocketConnection* connection, RoomId room) {
    MakeRoom();
    batch_.items.push_back({.kind = kind, .connection = connection, .room = room});
}

void LoopChannel::MakeRoom() {
    // Tested before adding, so a batch just under the byte limit still takes one whole message and
    // may exceed it.
    if (batch_.items.size() >= kMaxBatchCommands || batch_.bytes.size() >= kMaxBatchBytes) {
        Hand();
    }
    if (batch_.empty()) {
        HandSoon();
    }
}

void LoopChannel::Hand() {
    lastMessage_ = nullptr;
    if (!batch_.empty()) {
        handCommands_(batch_);
    }
}

void LoopChannel::HandSoon() {
    if (handPosted_) {
        return;
    }
    handPosted_ = true;
    asio::post(stateLoop_, [this] {
        // Cleared first, so that commands added from here on can post a new task.
        handPosted_ = false;
        Hand();
    });
}
