#include "server/registry_watcher.h"

#include <algorithm>
#include <chrono>

#include "server/nats_connection.h"
#include "server/server_log.h"

namespace {

// How often the thread looks whether it is to stop, and waits before it tries a watch again.
constexpr std::int64_t kPollMs = 200;
constexpr auto kMostSilence = std::chrono::seconds(3);
constexpr auto kAskEvery = std::chrono::seconds(3);
constexpr auto kCatchUpWithin = std::chrono::seconds(1);

}  // namespace

RegistryWatcher::RegistryWatcher(const RegistryBucket& bucket, Handlers handlers)
    : bucket_(bucket), handlers_(std::move(handlers)), thread_([this] { Run(); }) {}

RegistryWatcher::~RegistryWatcher() {
    stopping_ = true;
    thread_.join();
}

void RegistryWatcher::Run() {
    while (!stopping_) {
        kvWatcher* watcher = nullptr;
        const natsStatus status = kvStore_WatchAll(&watcher, bucket_.store(), nullptr);
        if (status == NATS_OK) {
            Follow(watcher);
            kvWatcher_Destroy(watcher);
        } else {
            LogEvent("bus: cannot watch " + bucket_.name() + ": " + NatsErrorText(status));
        }
        if (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
}

// Until the watch fails. A consumer lost with its server may say so (missed heartbeats), or
// may deliver nothing more at all, as may one made while the stream had no leader: so a first
// reading that stops coming is given up, and while nothing comes the bucket's last revision is
// asked now and then; when the watch has not caught up with it a second later, it is stalled.
void RegistryWatcher::Follow(kvWatcher* watcher) {
    using Clock = std::chrono::steady_clock;
    bool snapshotDone = false;
    auto lastHeard = Clock::now();
    auto lastAsked = Clock::now();
    std::uint64_t lastSeen = 0;
    std::optional<std::uint64_t> awaited;
    while (!stopping_) {
        kvEntry* entry = nullptr;
        const natsStatus status = kvWatcher_Next(&entry, watcher, kPollMs);
        const auto now = Clock::now();
        if (status == NATS_TIMEOUT) {
            if (!snapshotDone && now - lastHeard > kMostSilence) {
                LogEvent("bus: the reading of " + bucket_.name() + " stalled; reading it anew");
                return;
            }
            if (awaited && lastSeen < *awaited && now - lastAsked > kCatchUpWithin) {
                LogEvent("bus: the watch of " + bucket_.name() + " stalled; reading it anew");
                return;
            }
            if (snapshotDone && now - lastAsked > kAskEvery) {
                lastAsked = now;
                awaited = bucket_.LastRevision();
            }
            continue;
        }
        if (status != NATS_OK) {
            LogEvent("bus: the watch of " + bucket_.name() + " failed (" + NatsErrorText(status) +
                     "); reading it anew");
            return;
        }
        lastHeard = std::chrono::steady_clock::now();
        if (entry == nullptr) {
            snapshotDone = true;
            handlers_.snapshotDone();
            continue;
        }
        const auto length = static_cast<std::size_t>(kvEntry_ValueLen(entry));
        std::optional<std::string_view> value;
        if (kvEntry_Operation(entry) == kvOp_Put && length > 0) {
            value = std::string_view(static_cast<const char*>(kvEntry_Value(entry)), length);
        }
        lastSeen = std::max(lastSeen, kvEntry_Revision(entry));
        handlers_.written(kvEntry_Key(entry), value, kvEntry_Revision(entry));
        kvEntry_Destroy(entry);
    }
}
