#include "server/nats_bus.h"

#include <asio/post.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "server/account_name_rules.h"
#include "server/bus_drop_log.h"
#include "server/cleanup_share.h"
#include "server/node_bus_codec.h"
#include "server/server_log.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kBeatEvery = 1s;
constexpr auto kTickEvery = 250ms;
// Longer than this without the bus, or without a turn of the loop, and the others may have
// counted this node dead (they wait NodeHeartbeats::kDeadAfter).
constexpr auto kGrace = 2s;
// Long enough to hear every live node's heartbeat once.
constexpr auto kGatherFor = 1500ms;
constexpr auto kMostWaitForSnapshots = 10s;
constexpr auto kMostWaitForBuckets = 15s;
constexpr auto kFlushFor = 500ms;
constexpr int kMostReplicas = 3;
// A claim that has waited this long behind others (the store away, each call waiting for its
// time-out) is answered "taken" without trying: someone is waiting for the answer.
constexpr auto kMostClaimWait = 5s;

std::uint64_t NewIncarnation() {
    std::random_device random;
    const std::uint64_t incarnation =
        static_cast<std::uint64_t>(random()) << 32 | static_cast<std::uint64_t>(random());
    return incarnation == 0 ? 1 : incarnation;
}

bool IsValidServiceName(const std::string& service) {
    return IsValidNodeId(service);
}

std::int64_t Nanoseconds(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::string RefText(const NodeRef& node) {
    return node.id + "/" + std::to_string(node.incarnation);
}

}  // namespace

NatsBus::NatsBus(asio::io_context& loop, NatsBusSettings settings)
    : loop_(loop),
      settings_(std::move(settings)),
      self_{settings_.nodeId, NewIncarnation()},
      ticks_(loop),
      nodes_(LiveNode{self_, settings_.publicAddress}) {
    if (settings_.urls.empty() || !IsValidNodeId(settings_.nodeId) ||
        !IsValidPublicAddress(settings_.publicAddress) || !IsValidServiceName(settings_.service)) {
        throw std::invalid_argument(
            "the bus needs URLs, a node id, a public address and a "
            "service name of letters, digits, '_' and '-'");
    }
}

NatsBus::~NatsBus() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    snapshotsChanged_.notify_all();
    alive_.reset();
    ticks_.cancel();
    if (connection_ && phase_ != Phase::kCutOff && phase_ != Phase::kIdle) {
        Beat(true);
        connection_->Flush(kFlushFor);
    }
    worker_.stop();
    worker_.join();
    cleaner_.stop();
    cleaner_.join();
    for (auto& watcher : watchers_) {
        watcher.reset();
    }
    inbox_.reset();
    heartbeats_.reset();
    for (auto& bucket : buckets_) {
        bucket.reset();
    }
    connection_.reset();
}

template <typename Handler>
void NatsBus::OnLoop(Handler handler) {
    asio::post(loop_, [alive = aliveWhile_, handler = std::move(handler)]() mutable {
        if (alive.lock()) {
            handler();
        }
    });
}

template <typename Job>
void NatsBus::OnWorker(Job job) {
    asio::post(worker_, std::move(job));
}

void NatsBus::Start(Events events) {
    events_ = std::move(events);
    connection_ = std::make_unique<NatsConnection>(
        settings_.urls, NatsConnection::Handlers{[this] { Lost(); }, [this] { Back(); }});
    OpenBuckets(Clock::now() + kMostWaitForBuckets);
    heartbeats_ =
        connection_->Subscribe(settings_.service + ".beat",
                               [this](std::string_view, std::string_view data) { Heard(data); });
    Join(epoch_);
    if (phase_ != Phase::kJoined) {
        throw std::runtime_error("cannot read the registries from the bus");
    }
    LogEvent("bus: joined as " + RefText(self_) + " on " + connection_->ServerUrl());
    ScheduleTick();
}

void NatsBus::Lost() {
    lostSince_ = Nanoseconds(Clock::now());
    if (!stopping_) {
        LogEvent("bus: lost the connection");
    }
}

void NatsBus::Back() {
    lostSince_ = 0;
    if (stopping_) {
        return;
    }
    LogEvent("bus: connected again, to " + connection_->ServerUrl());
    OnWorker([this, epoch = epoch_.load()] { Rewatch(epoch); });
}

// A watcher whose consumer lived on a server that is gone would stall until libnats notices
// the missing heartbeats of that consumer; after a reconnect the buckets are read anew instead,
// and the mirror passes over what it has seen already.
void NatsBus::Rewatch(std::uint64_t epoch) {
    if (phase_ != Phase::kJoined || epoch != epoch_) {
        return;
    }
    for (auto& watcher : watchers_) {
        watcher.reset();
    }
    WatchBuckets(epoch);
}

// Binds to the registries' buckets, or creates them: at start (a JetStream cluster that has
// just started may still be electing its leader) and again at each rejoin, as a server that
// restarted has lost them. Throws when that still fails at the time given.
void NatsBus::OpenBuckets(Clock::time_point giveUp) {
    const int replicas = std::min<int>(kMostReplicas, static_cast<int>(settings_.urls.size()));
    const std::array<std::string, 2> names = {settings_.service + "_online",
                                              settings_.service + "_rooms"};
    std::array<std::unique_ptr<RegistryBucket>, 2> opened;
    for (std::size_t r = 0; r < opened.size(); ++r) {
        while (!opened[r]) {
            try {
                opened[r] =
                    std::make_unique<RegistryBucket>(connection_->JetStream(), names[r], replicas);
            } catch (const std::runtime_error&) {
                if (Clock::now() > giveUp || stopping_) {
                    throw;
                }
                std::this_thread::sleep_for(kTickEvery);
            }
        }
    }
    buckets_ = std::move(opened);
}

// Announces this run of the node, hears the others, then reads the registries. Blocks: runs
// at start and on the worker.
void NatsBus::Join(std::uint64_t epoch) {
    NodeRef self;
    {
        std::lock_guard lock(mutex_);
        self = nodes_.self().ref;
        snapshotLoaded_ = {};
        phase_ = Phase::kJoining;
    }
    inbox_ = connection_->Subscribe(
        InboxSubject(self), [this](std::string_view, std::string_view data) { Received(data); });
    Beat(false);
    WaitBeating(kGatherFor, [this, epoch] { return stopping_ || epoch != epoch_; });
    WatchBuckets(epoch);
    const bool loaded = WaitBeating(kMostWaitForSnapshots, [this, epoch] {
        return stopping_ || epoch != epoch_ || (snapshotLoaded_[0] && snapshotLoaded_[1]);
    });
    Beat(false);
    std::lock_guard lock(mutex_);
    if (loaded && !stopping_ && epoch == epoch_) {
        phase_ = Phase::kJoined;
    }
}

void NatsBus::WatchBuckets(std::uint64_t epoch) {
    for (std::size_t r = 0; r < watchers_.size(); ++r) {
        const auto registry = static_cast<Registry>(r);
        watchers_[r] = std::make_unique<RegistryWatcher>(
            *buckets_[r],
            RegistryWatcher::Handlers{
                [this, registry, epoch](std::string_view key, std::optional<std::string_view> value,
                                        std::uint64_t revision) {
                    Watched(registry, epoch, key, value, revision);
                },
                [this, registry, epoch] { SnapshotDone(registry, epoch); }});
    }
}

// Waits under the lock until the condition holds or the time is up, beating every second
// meanwhile (the loop may not run yet); whether it held.
bool NatsBus::WaitBeating(Clock::duration most, const std::function<bool()>& condition) {
    const auto giveUp = Clock::now() + most;
    for (;;) {
        const auto now = Clock::now();
        {
            std::unique_lock lock(mutex_);
            if (snapshotsChanged_.wait_for(
                    lock, std::min<Clock::duration>(kBeatEvery, giveUp - now), condition)) {
                return true;
            }
        }
        if (Clock::now() >= giveUp) {
            return false;
        }
        Beat(false);
    }
}

// A fresh run after a cut-off, once the bus is back: on the worker. When the bus is not back
// yet, or its store cannot be used, the next tick asks again a second later.
void NatsBus::Rejoin(std::uint64_t epoch) {
    for (auto& watcher : watchers_) {
        watcher.reset();
    }
    inbox_.reset();
    for (auto& revisions : ownRevisions_) {
        revisions.clear();
    }
    try {
        if (connection_->Connected() && epoch == epoch_) {
            OpenBuckets(Clock::now());
            Join(epoch);
        }
    } catch (const std::exception& error) {
        LogEvent(std::string("bus: cannot join again: ") + error.what());
    }
    if (stopping_ || phase_ == Phase::kJoined) {
        if (phase_ == Phase::kJoined) {
            std::lock_guard lock(mutex_);
            LogEvent("bus: joined again as " + RefText(nodes_.self().ref));
        }
        return;
    }
    {
        std::unique_lock lock(mutex_);
        snapshotsChanged_.wait_for(lock, kBeatEvery, [this] { return stopping_.load(); });
    }
    OnLoop([this, epoch] {
        // A join that got as far as announcing this run ends it: the next one is a new run.
        if (phase_ == Phase::kJoining && epoch == epoch_) {
            CutOff();
        }
        rejoinAsked_ = false;
    });
}

std::vector<LiveNode> NatsBus::LiveNodes() const {
    std::lock_guard lock(mutex_);
    return nodes_.Live();
}

bool NatsBus::StillLive() {
    if (phase_ != Phase::kJoined) {
        return false;
    }
    const auto now = Clock::now();
    if (SilentTooLong(now) || LostTooLong(now)) {
        CutOff();
        return false;
    }
    return true;
}

// The others count this node dead NodeHeartbeats::kDeadAfter after its last heartbeat; it gives
// up a second before them.
bool NatsBus::SilentTooLong(Clock::time_point now) const {
    return Nanoseconds(now) - lastBeat_ > std::chrono::nanoseconds(kGrace).count();
}

bool NatsBus::LostTooLong(Clock::time_point now) const {
    const std::int64_t since = lostSince_;
    return since != 0 && Nanoseconds(now) - since > std::chrono::nanoseconds(kGrace).count();
}

void NatsBus::ScheduleTick() {
    ticks_.expires_after(kTickEvery);
    ticks_.async_wait([this, alive = aliveWhile_](std::error_code error) {
        if (!error && alive.lock()) {
            Tick();
        }
    });
}

void NatsBus::Tick() {
    ScheduleTick();
    const auto now = Clock::now();
    if (phase_ == Phase::kCutOff) {
        if (!rejoinAsked_ && connection_->Connected()) {
            rejoinAsked_ = true;
            OnWorker([this, epoch = epoch_.load()] { Rejoin(epoch); });
        }
        return;
    }
    if (SilentTooLong(now) || LostTooLong(now)) {
        CutOff();
        return;
    }
    if (Nanoseconds(now) - lastBeat_ >= std::chrono::nanoseconds(kBeatEvery).count()) {
        Beat(false);
    }
    std::lock_guard lock(mutex_);
    for (const NodeRef& node : nodes_.Expire(now)) {
        Down(node);
    }
    RegistryMirror::Outcome outcome;
    mirror_.ExpireHeld(now, outcome);
    Deliver(outcome);
}

// On the loop: this node can no longer count itself live. It forgets the others and what they
// hold, and will come back as a new run.
void NatsBus::CutOff() {
    if (phase_ == Phase::kCutOff) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::kCutOff;
        ++epoch_;
        self_ = NodeRef{settings_.nodeId, NewIncarnation()};
        nodes_.Rejoin(LiveNode{self_, settings_.publicAddress});
        mirror_.Forget();
        snapshotsChanged_.notify_all();
        OnLoop([this] { events_.cutOff(); });
    }
    rejoinAsked_ = false;
    LogEvent("bus: cut off from the service; will join again as " + RefText(self_));
}

void NatsBus::Beat(bool leaving) {
    if (!connection_->Connected()) {
        return;
    }
    Heartbeat beat;
    {
        std::lock_guard lock(mutex_);
        beat = Heartbeat{nodes_.self(), leaving};
    }
    if (connection_->Publish(settings_.service + ".beat", EncodeHeartbeat(beat))) {
        lastBeat_ = Nanoseconds(Clock::now());
    }
}

void NatsBus::Heard(std::string_view data) {
    const auto beat = DecodeHeartbeat(data);
    if (!beat) {
        LogDroppedFromBus("heartbeat", data);
        return;
    }
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::kCutOff || phase_ == Phase::kIdle) {
        return;
    }
    const auto change = nodes_.Heard(*beat, Clock::now());
    if (change.down) {
        Down(*change.down);
    }
    if (change.up) {
        OnLoop([this, node = *change.up] { events_.nodeUp(node); });
        RegistryMirror::Outcome outcome;
        mirror_.NodeUp(change.up->ref, outcome);
        Deliver(outcome);
    }
}

// Under the lock.
void NatsBus::Down(const NodeRef& node) {
    OnLoop([this, node] { events_.nodeDown(node); });
    RegistryMirror::Outcome outcome;
    mirror_.NodeDown(node, outcome);
    const auto survivors = nodes_.Live();
    std::erase_if(outcome.clears, [&](const RegistryMirror::StaleEntry& clear) {
        return !IsOwnShareOfCleanup(clear.key, survivors, nodes_.self().ref.id);
    });
    Deliver(outcome);
}

// A message for an earlier run of this node (its old inbox) names that run: it is dropped.
void NatsBus::Received(std::string_view data) {
    const auto envelope = DecodeEnvelope(data);
    if (!envelope) {
        LogDroppedFromBus("message", data.substr(0, data.find('\n')));
        return;
    }
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::kCutOff || envelope->toIncarnation != nodes_.self().ref.incarnation ||
        !nodes_.IsLive(envelope->from)) {
        return;
    }
    OnLoop([this, from = envelope->from, payload = std::string(envelope->payload)] {
        events_.message(from, payload);
    });
}

void NatsBus::Watched(Registry registry, std::uint64_t epoch, std::string_view encodedKey,
                      std::optional<std::string_view> encodedValue, std::uint64_t revision) {
    const auto key = DecodeRegistryKey(encodedKey);
    if (!key) {
        LogDroppedFromBus("registry key", encodedKey);
        return;
    }
    std::optional<RegistryValue> value;
    if (encodedValue) {
        value = DecodeRegistryValue(*encodedValue);
        if (!value) {
            LogDroppedFromBus("registry value", *encodedValue);
        }
    }
    std::lock_guard lock(mutex_);
    if (epoch != epoch_ || phase_ == Phase::kCutOff) {
        return;
    }
    RegistryMirror::Outcome outcome;
    if (snapshotLoaded_[static_cast<std::size_t>(registry)]) {
        mirror_.Written(registry, *key, value, revision, nodes_, Clock::now(), outcome);
    } else {
        mirror_.Loaded(registry, *key, value, revision, nodes_, outcome);
    }
    Deliver(outcome);
}

void NatsBus::SnapshotDone(Registry registry, std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    if (epoch == epoch_) {
        snapshotLoaded_[static_cast<std::size_t>(registry)] = true;
        snapshotsChanged_.notify_all();
    }
}

// Under the lock.
void NatsBus::Deliver(RegistryMirror::Outcome& outcome) {
    for (auto& report : outcome.reports) {
        OnLoop([this, report = std::move(report)] {
            events_.changed(report.registry, report.key, report.entry ? &*report.entry : nullptr);
        });
    }
    for (auto& clear : outcome.clears) {
        asio::post(cleaner_, [this, clear = std::move(clear)] {
            Bucket(clear.registry).ClearIf(EncodeRegistryKey(clear.key), clear.revision);
        });
    }
}

// A key is free when cleared or left behind by a run declared dead.
bool NatsBus::Free(std::string_view held) const {
    if (held.empty()) {
        return true;
    }
    const auto value = DecodeRegistryValue(held);
    std::lock_guard lock(mutex_);
    return value && nodes_.IsDeclaredDead(value->node);
}

bool NatsBus::Writable(const std::string& key, const std::string& name) const {
    if (key.empty() || key.size() > kMaxNameLength || name.empty() ||
        name.size() > kMaxNameLength) {
        LogEvent("bus: refused to write the overlong or empty name " + Printable(name));
        return false;
    }
    return phase_ == Phase::kJoined;
}

void NatsBus::Claim(Registry registry, const std::string& key, const std::string& name,
                    std::function<void(bool claimed, std::uint64_t revision)> done) {
    if (!Writable(key, name)) {
        OnLoop([done = std::move(done)] { done(false, 0); });
        return;
    }
    OnWorker([this, registry, key, value = EncodeRegistryValue({self_, name}),
              epoch = epoch_.load(), queued = Clock::now(), done = std::move(done)]() mutable {
        std::optional<std::uint64_t> revision;
        const bool waitedTooLong = Clock::now() - queued > kMostClaimWait;
        if (epoch == epoch_ && waitedTooLong) {
            LogDroppedFromBus("claim", "the store answers too slowly");
        } else if (epoch == epoch_) {
            revision = Bucket(registry).Claim(EncodeRegistryKey(key), value,
                                              [this](std::string_view held) { return Free(held); });
        }
        if (revision) {
            ownRevisions_[static_cast<std::size_t>(registry)][key] = *revision;
        }
        OnLoop([done = std::move(done), revision] {
            done(revision.has_value(), revision.value_or(0));
        });
    });
}

void NatsBus::Put(Registry registry, const std::string& key, const std::string& name) {
    if (!Writable(key, name)) {
        return;
    }
    OnWorker(
        [this, registry, key, value = EncodeRegistryValue({self_, name}), epoch = epoch_.load()] {
            if (epoch != epoch_) {
                return;
            }
            if (const auto revision = Bucket(registry).Put(EncodeRegistryKey(key), value)) {
                ownRevisions_[static_cast<std::size_t>(registry)][key] = *revision;
            }
        });
}

void NatsBus::Release(Registry registry, const std::string& key) {
    OnWorker([this, registry, key, epoch = epoch_.load()] {
        auto& revisions = ownRevisions_[static_cast<std::size_t>(registry)];
        const auto own = revisions.find(key);
        if (epoch != epoch_ || own == revisions.end()) {
            return;
        }
        Bucket(registry).ClearIf(EncodeRegistryKey(key), own->second);
        revisions.erase(own);
    });
}

void NatsBus::Send(const NodeRef& to, std::string payload) {
    if (phase_ != Phase::kJoined) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!nodes_.IsLive(to)) {
            return;
        }
    }
    if (!connection_->Publish(InboxSubject(to), EncodeEnvelope(self_, to.incarnation, payload))) {
        LogDroppedFromBus("outgoing message", "the bus took no message to " + to.id);
    }
}

std::string NatsBus::InboxSubject(const NodeRef& node) const {
    return settings_.service + ".inbox." + node.id + "." + std::to_string(node.incarnation);
}
