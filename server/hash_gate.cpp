#include "server/hash_gate.h"

void HashGate::Enter(const std::string& address, std::function<void()> start) {
    AddressQueue& queue = byAddress_[address];
    if (queue.started == kHashesPerAddress) {
        queue.waiting.push_back(std::move(start));
        return;
    }
    ++queue.started;
    start();
}

void HashGate::Leave(const std::string& address) {
    const auto found = byAddress_.find(address);
    AddressQueue& queue = found->second;
    if (queue.waiting.empty()) {
        if (--queue.started == 0) {
            byAddress_.erase(found);
        }
        return;
    }
    auto next = std::move(queue.waiting.front());
    queue.waiting.pop_front();
    next();
}
