#include "server/loop_channel.h"

#include <asio/post.hpp>

namespace {
// A turn that gives this much output (a burst of notices to everyone, say) hands it over in
// parts, so that it is written before the rest is composed rather than held all at once.
constexpr std::size_t kMaxBatchCommands = 256 * 1024;
constexpr std::size_t kMaxBatchBytes = 4 * 1024 * 1024;
}  // namespace

void LoopChannel::Output(SocketConnection* connection, const SharedMessage& message) {
    MakeRoom();
    if (message != lastMessage_) {
        lastOffset_ = static_cast<std::uint32_t>(batch_.bytes.size());
        batch_.bytes.append(*message);
        lastMessage_ = message;
    }
    batch_.items.push_back(
        {.kind = connection ? LoopCommand::Kind::kOutput : LoopCommand::Kind::kOutputToLoggedOn,
         .length = static_cast<std::uint32_t>(message->size()),
         .connection = connection,
         .offset = lastOffset_});
}

void LoopChannel::Add(LoopCommand::Kind kind, SocketConnection* connection) {
    MakeRoom();
    batch_.items.push_back({.kind = kind, .connection = connection});
}

void LoopChannel::MakeRoom() {
    if (batch_.items.size() >= kMaxBatchCommands || batch_.bytes.size() >= kMaxBatchBytes) {
        Hand();
    }
    if (batch_.empty()) {
        HandSoon();
    }
}

void LoopChannel::Hand() {
    lastMessage_.reset();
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
        handPosted_ = false;
        Hand();
    });
}
