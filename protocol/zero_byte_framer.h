#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// Turns a byte stream into messages, each ended by a zero byte, however the bytes arrive.
// A message longer than the limit is dropped whole: its bytes are not kept, and framing
// resumes after its zero byte.
//
// Completed messages wait in a queue until taken, so a reader that is re-entered while it
// handles one message (a modal box serving socket events) still handles them in order.
class ZeroByteFramer {
  public:
    explicit ZeroByteFramer(std::size_t maxMessageLength) : maxMessageLength_(maxMessageLength) {}

    void Append(std::string_view bytes);
    // A new limit holds from the next bytes on; a message already completed is kept.
    void SetMaxMessageLength(std::size_t maxMessageLength) { maxMessageLength_ = maxMessageLength; }
    // Takes the oldest completed message; false when none is waiting.
    bool Next(std::string& message);
    bool hasMessage() const { return !completed_.empty(); }
    // Bytes of the unfinished message; never more than the limit.
    std::size_t pendingSize() const { return pending_.size(); }
    void Reset();

  private:
    void AppendToPending(std::string_view bytes);

    std::size_t maxMessageLength_;
    std::string pending_;
    bool discarding_ = false;
    std::deque<std::string> completed_;
};
