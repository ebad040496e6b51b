#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cuts one connection's input at its zero bytes, as ZeroByteFramer does, but hands each
// complete message to the caller at once, straight from the bytes read when it lies whole in
// them: only an unfinished message is copied and kept. A message longer than the limit is
// dropped whole, and framing resumes after its zero byte.
class InputFramer {
  public:
    static constexpr std::size_t kMaxMessageLengthBeforeLogOn = 4 * 1024;
    static constexpr std::size_t kMaxMessageLength = 64 * 1024;

    // A new limit holds from the next bytes on.
    void SetMaxMessageLength(std::size_t maxMessageLength) { maxMessageLength_ = maxMessageLength; }

    // Calls take(std::string_view) for each message the bytes complete, in order.
    template <typename Take>
    void Append(std::string_view bytes, Take&& take) {
        while (!bytes.empty()) {
            const auto end = bytes.find('\0');
            if (end == std::string_view::npos) {
                Keep(bytes);
                return;
            }
            if (!discarding_ && partial_.empty()) {
                if (end <= maxMessageLength_) {
                    take(bytes.substr(0, end));
                }
            } else {
                Keep(bytes.substr(0, end));
                if (!discarding_) {
                    take(std::string_view(partial_));
                }
                ForgetPartial();
            }
            discarding_ = false;
            bytes.remove_prefix(end + 1);
        }
    }

  private:
    void Keep(std::string_view bytes);
    // Empties the kept message; a long one's memory goes back, so an idle connection holds little.
    void ForgetPartial();

    std::size_t maxMessageLength_ = kMaxMessageLengthBeforeLogOn;
    static constexpr std::size_t kKeptCapacity = 1024;

    std::string partial_;  // the unfinished message; never longer than the limit
    bool discarding_ = false;
};
