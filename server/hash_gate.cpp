#include "server/hash_gate.h"

#include <algorithm>

HashGate::HashGate(std::size_t workers, RecentlyFailed recentlyFailed)
    : workers_(std::max<std::size_t>(workers, 1)), recentlyFailed_(std::move(recentlyFailed)) {}

void HashGate::Enter(const std::string& address, std::function<void()> start) {
    waiting_.push_back({address, std::move(start)});
    StartWhatMay();
}

void HashGate::Leave(const std::string& address) {
    const auto found = runningByAddress_.find(address);
    Running& running = found->second;
    --running_;
    if (running.failing > 0) {
        --running.failing;
        --runningForFailing_;
    }
    if (--running.all == 0) {
        runningByAddress_.erase(found);
    }
    StartWhatMay();
}

bool HashGate::HasPlace(const std::string& address) const {
    if (waiting_.size() >= kMaxWaiting) {
        return false;
    }
    if (!recentlyFailed_(address)) {
        return true;
    }
    const auto failing = std::count_if(waiting_.begin(), waiting_.end(), [this](const Waiting& w) {
        return recentlyFailed_(w.address);
    });
    return std::size_t(failing) < kMaxWaitingFromFailingAddresses;
}

// A start may end its hash at once (its client has gone) and so come back here through
// Leave; the waiting list and the counts are up to date before each start.
void HashGate::StartWhatMay() {
    while (running_ < workers_) {
        const auto next = NextToStart();
        if (next == waiting_.end()) {
            return;
        }
        Waiting chosen = std::move(*next);
        waiting_.erase(next);
        StartNow(chosen.address, recentlyFailed_(chosen.address), std::move(chosen.start));
    }
}

// The oldest waiting hash of an address without recent failures, else the oldest of one
// with, while those leave a worker free; an address already running its two waits.
std::list<HashGate::Waiting>::iterator HashGate::NextToStart() {
    const std::size_t maxForFailing = workers_ > 1 ? workers_ - 1 : 1;
    auto firstFailing = waiting_.end();
    for (auto entry = waiting_.begin(); entry != waiting_.end(); ++entry) {
        const auto running = runningByAddress_.find(entry->address);
        if (running != runningByAddress_.end() && running->second.all >= kHashesPerAddress) {
            continue;
        }
        if (!recentlyFailed_(entry->address)) {
            return entry;
        }
        if (firstFailing == waiting_.end()) {
            firstFailing = entry;
        }
    }
    return runningForFailing_ < maxForFailing ? firstFailing : waiting_.end();
}

void HashGate::StartNow(const std::string& address, bool failing, std::function<void()> start) {
    Running& running = runningByAddress_[address];
    ++running.all;
    ++running_;
    if (failing) {
        ++running.failing;
        ++runningForFailing_;
    }
    start();
}
