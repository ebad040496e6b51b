#pragma once

#include <nats/nats.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One registry's key-value bucket in the bus's JetStream (in memory, one revision kept per
// key). A key holding the empty value is cleared: libnats has no conditional delete, so a key
// is cleared by writing the empty value over the revision that is to go. The calls block, for
// at most the JetStream wait of the connection; run them off the event loop.
class RegistryBucket {
  public:
    // Binds to the bucket, creating it when missing (another node may create it at the same
    // time); throws std::runtime_error when neither works.
    RegistryBucket(jsCtx* jetStream, const std::string& name, int replicas);
    ~RegistryBucket();
    RegistryBucket(const RegistryBucket&) = delete;
    RegistryBucket& operator=(const RegistryBucket&) = delete;

    // Writes the value when the key is missing or what it holds is free (free(held value)):
    // its revision then, or that of the same value found there already (an earlier claim
    // whose answer was lost); none when the key is held by another (or the store could not be
    // reached: that is logged).
    std::optional<std::uint64_t> Claim(const std::string& key, std::string_view value,
                                       const std::function<bool(std::string_view)>& free);
    // Writes the value whoever holds the key: its revision, or none when the store could not
    // be reached and the key does not hold the value.
    std::optional<std::uint64_t> Put(const std::string& key, std::string_view value);
    // Clears the key if the revision given is still its last write.
    void ClearIf(const std::string& key, std::uint64_t revision);

    // The revision of the bucket's last write, as its stream tells; none when it cannot be
    // asked.
    std::optional<std::uint64_t> LastRevision() const;

    kvStore* store() const { return store_; }
    const std::string& name() const { return name_; }

  private:
    std::optional<std::uint64_t> WrittenAlready(const std::string& key, std::string_view value);
    std::optional<std::uint64_t> TakeFree(const std::string& key, std::string_view value,
                                          const std::function<bool(std::string_view)>& free);

    jsCtx* jetStream_;
    std::string name_;
    kvStore* store_ = nullptr;
};
