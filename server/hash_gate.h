#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

// Lets each remote address have at most two password hashes queued or running; further ones
// wait here, in order, so that one address flooding log-ons cannot hold up everyone else's.
class HashGate {
  public:
    static constexpr int kHashesPerAddress = 2;

    // Runs start now when the address has a free slot, otherwise once one is left.
    void Enter(const std::string& address, std::function<void()> start);
    // Called once for each started Enter, when its hash is done (or dropped).
    void Leave(const std::string& address);

  private:
    struct AddressQueue {
        int started = 0;
        std::deque<std::function<void()>> waiting;
    };
    std::unordered_map<std::string, AddressQueue> byAddress_;
};
