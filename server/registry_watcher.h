#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "server/registry_bucket.h"

// Follows every write to one bucket on a thread of its own: first the value of each key as the
// bucket holds it, then snapshotDone, then each write as it comes. A cleared key (the empty
// value, or a delete) comes without a value. Until it is destroyed it starts the watch anew
// when it cannot start or fails (the bus away, its server gone), each time with the whole
// bucket again; the handlers run on its thread.
class RegistryWatcher {
  public:
    struct Handlers {
        std::function<void(std::string_view key, std::optional<std::string_view> value,
                           std::uint64_t revision)>
            written;
        std::function<void()> snapshotDone;
    };

    RegistryWatcher(const RegistryBucket& bucket, Handlers handlers);
    ~RegistryWatcher();
    RegistryWatcher(const RegistryWatcher&) = delete;
    RegistryWatcher& operator=(const RegistryWatcher&) = delete;

  private:
    void Run();
    void Follow(kvWatcher* watcher);

    const RegistryBucket& bucket_;
    Handlers handlers_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
