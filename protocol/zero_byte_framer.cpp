/*
 * Append cuts the stream at its zero bytes: the unfinished tail gathers in pending_, and finished
 * messages move to completed_, where Next takes them oldest first.
 */
#include "protocol/zero_byte_framer.h"

void ZeroByteFramer::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        if (end == std::string_view::npos) {
            AppendToPending(bytes);
            return;
        }
        AppendToPending(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
        // With a limit of 4, "abcdef" is discarded and its zero byte queues nothing; the "hi" that
        // follows is framed normally.
        if (!discarding_) {
            completed_.push_back(std::move(pending_));
        }
        // A moved-from string has no guaranteed content, so it is emptied before reuse.
        pending_.clear();
        discarding_ = false;
    }
}

bool ZeroByteFramer::Next(std::string& message) {
    if (completed_.empty()) {
        return false;
    }
    message = std::move(completed_.front());
    completed_.pop_front();
    return true;
}

void ZeroByteFramer::Reset() {
    pending_.clear();
    pending_.shrink_to_fit();
    discarding_ = false;
    completed_.clear();
}

void ZeroByteFramer::AppendToPending(std::string_view bytes) {
    if (discarding_) {
        return;
    }
    // Tested before appending, so a message of exactly the limit still fits.
    if (pending_.size() + bytes.size() > maxMessageLength_) {
        discarding_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
        return;
    }
    pending_.append(bytes);
}
