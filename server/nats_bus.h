#pragma once

#include <array>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/nats_connection.h"
#include "server/node_bus.h"
#include "server/node_heartbeats.h"
#include "server/registry_bucket.h"
#include "server/registry_mirror.h"
#include "server/registry_watcher.h"

struct NatsBusSettings {
    // nats:// URLs, tried in this order at start and on every reconnect.
    std::vector<std::string> urls;
    std::string nodeId;
    std::string publicAddress;
    // Names the subjects and buckets, so that several services can share the servers.
    std::string service = "tovrin";
};

// The nodes of a service joined over NATS: heartbeats on one subject, an inbox subject per
// run of a node, and the registries in two JetStream key-value buckets. libnats' threads and
// the bus's own (one for the blocking store calls, one per bucket watcher) update the bus's
// picture under one lock and hand every event to the chat state's loop in the order they
// changed it.
class NatsBus : public NodeBus {
  public:
    // Throws std::invalid_argument when the settings cannot name a node.
    NatsBus(asio::io_context& loop, NatsBusSettings settings);
    // Leaves the service: the other nodes see this one down at once.
    ~NatsBus() override;
    NatsBus(const NatsBus&) = delete;
    NatsBus& operator=(const NatsBus&) = delete;

    void Start(Events events) override;
    const NodeRef& self() const override { return self_; }
    std::vector<LiveNode> LiveNodes() const override;
    bool StillLive() override;
    void Claim(Registry registry, const std::string& key, const std::string& name,
               std::function<void(bool claimed, std::uint64_t revision)> done) override;
    void Put(Registry registry, const std::string& key, const std::string& name) override;
    void Release(Registry registry, const std::string& key) override;
    void Send(const NodeRef& to, std::string payload) override;

  private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { kIdle, kJoining, kJoined, kCutOff };

    // Runs on the loop unless the bus is gone by then.
    template <typename Handler>
    void OnLoop(Handler handler);
    void Lost();
    void Back();
    void Rewatch(std::uint64_t epoch);
    void OpenBuckets(Clock::time_point giveUp);
    void Join(std::uint64_t epoch);
    void Rejoin(std::uint64_t epoch);
    void WatchBuckets(std::uint64_t epoch);
    bool WaitBeating(Clock::duration most, const std::function<bool()>& condition);

    void Tick();
    void ScheduleTick();
    bool LostTooLong(Clock::time_point now) const;
    bool SilentTooLong(Clock::time_point now) const;
    void CutOff();
    void Beat(bool leaving);

    void Heard(std::string_view data);
    void Received(std::string_view data);
    void Watched(Registry registry, std::uint64_t epoch, std::string_view key,
                 std::optional<std::string_view> value, std::uint64_t revision);
    void SnapshotDone(Registry registry, std::uint64_t epoch);
    void Down(const NodeRef& node);
    void Deliver(RegistryMirror::Outcome& outcome);
    template <typename Job>
    void OnWorker(Job job);
    bool Writable(const std::string& key, const std::string& name) const;
    bool Free(std::string_view held) const;

    std::string InboxSubject(const NodeRef& node) const;
    RegistryBucket& Bucket(Registry registry) {
        return *buckets_[static_cast<std::size_t>(registry)];
    }

    asio::io_context& loop_;
    const NatsBusSettings settings_;
    Events events_;
    // Held until the bus goes; what is posted to the loop runs only while it is held. Other
    // threads copy only the weak one, which never changes.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    const std::weak_ptr<const bool> aliveWhile_ = alive_;

    // The loop's own.
    NodeRef self_;
    asio::steady_timer ticks_;
    bool rejoinAsked_ = false;

    std::atomic<Phase> phase_{Phase::kIdle};
    std::atomic<std::int64_t> lostSince_{0};  // steady clock, ns; 0 while connected
    std::atomic<std::int64_t> lastBeat_{0};   // steady clock, ns: the last heartbeat sent
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> epoch_{1};

    mutable std::mutex mutex_;
    std::condition_variable snapshotsChanged_;
    NodeHeartbeats nodes_;
    RegistryMirror mirror_;
    std::array<bool, 2> snapshotLoaded_{};

    // The worker's own: this run's last revision of each key it wrote.
    std::array<std::map<std::string, std::uint64_t>, 2> ownRevisions_;

    std::unique_ptr<NatsConnection> connection_;
    std::array<std::unique_ptr<RegistryBucket>, 2> buckets_;
    std::unique_ptr<NatsConnection::Subscription> heartbeats_;
    std::unique_ptr<NatsConnection::Subscription> inbox_;
    std::array<std::unique_ptr<RegistryWatcher>, 2> watchers_;
    asio::thread_pool worker_{1};
    // Clears of dead nodes' entries, which may be many at once, apart from the writes the chat
    // state waits for.
    asio::thread_pool cleaner_{1};
};
