/*
 * Buffers a message that spans reads, until it would pass the limit.
 */
#include "server/input_framer.h"

void InputFramer::Keep(std::string_view bytes) {
    if (discarding_) {
        return;
    }
    // Checked before appending: with a limit of 4096, 4000 kept bytes and 97 new ones drop the
    // message.
    if (partial_.size() + bytes.size() > maxMessageLength_) {
        discarding_ = true;
        partial_.clear();
        partial_.shrink_to_fit();
        return;
    }
    partial_.append(bytes);
}

void InputFramer::ForgetPartial() {
    partial_.clear();
    if (partial_.capacity() > kKeptCapacity) {
        partial_.shrink_to_fit();
    }
}
