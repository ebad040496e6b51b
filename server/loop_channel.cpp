#include "server/loop_channel.h"

#include <asio/post.hpp>

void LoopChannel::Output(SocketConnection* connection, const SharedMessage& message) {
    if (message != lastMessage_) {
        lastOffset_ = batch_.bytes.size();
        batch_.bytes.append(*message);
        lastMessage_ = message;
    }
    Add(LoopCommand::Kind::kOutput, connection, lastOffset_, message->size());
}

void LoopChannel::Add(LoopCommand::Kind kind, SocketConnection* connection, std::size_t offset,
                      std::size_t length) {
    if (batch_.empty()) {
        HandSoon();
    }
    batch_.commands.push_back({kind, connection, offset, length});
}

void LoopChannel::HandSoon() {
    if (handPosted_) {
        return;
    }
    handPosted_ = true;
    asio::post(stateLoop_, [this] {
        handPosted_ = false;
        lastMessage_.reset();
        if (!batch_.empty()) {
            handCommands_(batch_);
        }
    });
}
