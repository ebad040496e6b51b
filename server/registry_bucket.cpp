/*
 * Keeps one value per key in a JetStream key-value bucket and settles races between nodes by
 * revision. A claim first tries to create the key, then reads it and writes over exactly the
 * revision it read, so a write that came between makes it fail. Put writes without that condition,
 * while ClearIf depends on it. When an answer is lost, the key is read back and an equal value
 * counts as success.
 */
#include "server/registry_bucket.h"

#include <stdexcept>

#include "server/bus_drop_log.h"
#include "server/nats_connection.h"

namespace {

// Set on the bucket when it is created; the server refuses larger values.
constexpr std::int32_t kMostValueBytes = 1024;

// Rate-limited: while the store is away every write fails.
void LogFailure(const std::string& what, const std::string& bucket, natsStatus status) {
    LogDroppedFromBus(what + " in " + bucket, NatsErrorText(status));
}

}  // namespace

RegistryBucket::RegistryBucket(jsCtx* jetStream, const std::string& name, int replicas)
    : jetStream_(jetStream), name_(name) {
    // A bucket that exists is used with the settings it has; replicas and the limits below count
    // only for a new one.
    if (js_KeyValue(&store_, jetStream, name.c_str()) == NATS_OK) {
        return;
    }
    kvConfig config;
    kvConfig_Init(&config);
    config.Bucket = name.c_str();
    config.History = 1;
    config.MaxValueSize = kMostValueBytes;
    config.StorageType = js_MemoryStorage;
    config.Replicas = replicas;
    const natsStatus created = js_CreateKeyValue(&store_, jetStream, &config);
    // Creating also fails when another node was quicker, so opening is tried once more before
    // giving up. The error reports why the creation failed.
    if (created == NATS_OK || js_KeyValue(&store_, jetStream, name.c_str()) == NATS_OK) {
        return;
    }
    throw std::runtime_error("cannot open the bucket " + name + ": " + NatsErrorText(created));
}

// Only the store handle is owned. The JetStream context is borrowed and must outlive this object,
// as LastRevision uses it.
RegistryBucket::~RegistryBucket() {
    kvStore_Destroy(store_);
}

std::optional<std::uint64_t> RegistryBucket::Claim(
    const std::string& key, std::string_view value,
    const std::function<bool(std::string_view)>& free) {
    std::uint64_t revision = 0;
    if (kvStore_Create(&revision, store_, key.c_str(), value.data(),
                       static_cast<int>(value.size())) == NATS_OK) {
        return revision;
    }
    // Any failure to create leads here, not just an existing key, since the create may have been
    // carried out although its answer was lost.
    return TakeFree(key, value, free);
}

std::optional<std::uint64_t> RegistryBucket::TakeFree(
    const std::string& key, std::string_view value,
    const std::function<bool(std::string_view)>& free) {
    kvEntry* entry = nullptr;
    const natsStatus status = kvStore_Get(&entry, store_, key.c_str());
    if (status != NATS_OK) {
        if (status != NATS_NOT_FOUND) {
            LogFailure("a read", name_, status);
        }
        return std::nullopt;
    }
    const std::string_view held(static_cast<const char*>(kvEntry_Value(entry)),
                                static_cast<std::size_t>(kvEntry_ValueLen(entry)));
    // held points into the entry's memory, so both comparisons must be done before the entry is
    // destroyed.
    const bool isFree = free(held);
    // A claim whose answer was lost (a time-out) may have been written all the same.
    const bool ownAlready = held == value;
    const std::uint64_t last = kvEntry_Revision(entry);
    kvEntry_Destroy(entry);
    // An equal value wins over free: its revision is returned and nothing is written.
    if (ownAlready) {
        return last;
    }
    // If the key was read at revision 7 and another node has since written revision 8, the update
    // expecting 7 fails and the claim yields none.
    std::uint64_t revision = 0;
    if (isFree && kvStore_Update(&revision, store_, key.c_str(), value.data(),
                                 static_cast<int>(value.size()), last) == NATS_OK) {
        return revision;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> RegistryBucket::Put(const std::string& key, std::string_view value) {
    std::uint64_t revision = 0;
    const natsStatus status =
        kvStore_Put(&revision, store_, key.c_str(), value.data(), static_cast<int>(value.size()));
    if (status == NATS_OK) {
        return revision;
    }
    LogFailure("a write", name_, status);
    return WrittenAlready(key, value);
}

// A write whose answer was lost (a time-out) may have been made all the same.
std::optional<std::uint64_t> RegistryBucket::WrittenAlready(const std::string& key,
                                                            std::string_view value) {
    kvEntry* entry = nullptr;
    if (kvStore_Get(&entry, store_, key.c_str()) != NATS_OK) {
        return std::nullopt;
    }
    const std::string_view held(static_cast<const char*>(kvEntry_Value(entry)),
                                static_cast<std::size_t>(kvEntry_ValueLen(entry)));
    std::optional<std::uint64_t> revision;
    // Only an equal value counts as written; another node may have put its own there since.
    if (held == value) {
        revision = kvEntry_Revision(entry);
    }
    kvEntry_Destroy(entry);
    return revision;
}

// The result is ignored: if the key has a newer write, that one stands. A successful clear is
// itself a write and gets a new revision.
void RegistryBucket::ClearIf(const std::string& key, std::uint64_t revision) {
    kvStore_Update(nullptr, store_, key.c_str(), "", 0, revision);
}

std::optional<std::uint64_t> RegistryBucket::LastRevision() const {
    jsStreamInfo* info = nullptr;
    // A bucket is the stream KV_<bucket>.
    if (js_GetStreamInfo(&info, jetStream_, ("KV_" + name_).c_str(), nullptr, nullptr) != NATS_OK) {
        return std::nullopt;
    }
    // Revisions are the stream's sequence numbers, shared by all keys of the bucket, so this can
    // be compared with the revision of any entry.
    const std::uint64_t last = info->State.LastSeq;
    jsStreamInfo_Destroy(info);
    return last;
}
