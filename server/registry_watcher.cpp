#include "server/registry_watcher.h"

#include <chrono>

#include "server/nats_connection.h"
#include "server/server_log.h"

namespace {

// How often the thread looks whether it is to stop, and waits before it tries a watch again.
constexpr std::int64_t kPollMs = 200;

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
            return;
        }
        LogEvent("bus: cannot watch " + bucket_.name() + ": " + NatsErrorText(status));
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void RegistryWatcher::Follow(kvWatcher* watcher) {
    while (!stopping_) {
        kvEntry* entry = nullptr;
        const natsStatus status = kvWatcher_Next(&entry, watcher, kPollMs);
        if (status == NATS_TIMEOUT) {
            continue;
        }
        if (status != NATS_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        if (entry == nullptr) {
            handlers_.snapshotDone();
            continue;
        }
        const auto length = static_cast<std::size_t>(kvEntry_ValueLen(entry));
        std::optional<std::string_view> value;
        if (kvEntry_Operation(entry) == kvOp_Put && length > 0) {
            value = std::string_view(static_cast<const char*>(kvEntry_Value(entry)), length);
        }
        handlers_.written(kvEntry_Key(entry), value, kvEntry_Revision(entry));
        kvEntry_Destroy(entry);
    }
}
