#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

// Decides which password hash runs next on the hash workers, so that failing log-ons, from
// however many addresses, cannot hold up a real one. At most one hash per worker runs at a
// time and the rest wait here; hashes from addresses without recent failures go first, and
// those from addresses with recent failures never take the last worker. Each address has at
// most two hashes running. The waiting room is bounded, and a quarter of it is kept for
// addresses without recent failures.
class HashGate {
  public:
    static constexpr int kHashesPerAddress = 2;
    static constexpr std::size_t kMaxWaiting = 256;
    static constexpr std::size_t kMaxWaitingFromFailingAddresses = kMaxWaiting * 3 / 4;

    using RecentlyFailed = std::function<bool(const std::string& address)>;

    HashGate(std::size_t workers, RecentlyFailed recentlyFailed);

    // False when the waiting room has no place for a hash from the address.
    bool HasPlace(const std::string& address) const;
    // Runs start now when a worker may take it, otherwise once one may. Enter only when
    // HasPlace.
    void Enter(const std::string& address, std::function<void()> start);
    // Called once for each started Enter, when its hash is done (or dropped).
    void Leave(const std::string& address);

  private:
    struct Waiting {
        std::string address;
        std::function<void()> start;
    };
    struct Running {
        int all = 0;
        int failing = 0;  // of those, started for an address with recent failures
    };

    void StartWhatMay();
    std::list<Waiting>::iterator NextToStart();
    void StartNow(const std::string& address, bool failing, std::function<void()> start);

    std::size_t workers_;
    RecentlyFailed recentlyFailed_;
    std::list<Waiting> waiting_;  // in the order they came
    std::unordered_map<std::string, Running> runningByAddress_;
    std::size_t running_ = 0;
    std::size_t runningForFailing_ = 0;
};
