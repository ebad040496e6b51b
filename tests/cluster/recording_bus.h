#pragma once

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/nats_bus.h"

// A NatsBus on an event loop and thread of its own, as a node runs it, with every event it
// hands over recorded. The bus is used on its loop only: Do runs a call there.
class RecordingBus {
  public:
    struct Change {
        Registry registry;
        std::string key;
        std::optional<RegistryEntry> entry;
    };
    struct Message {
        NodeRef from;
        std::string payload;
    };
    struct Record {
        std::vector<LiveNode> ups;
        std::vector<NodeRef> downs;
        std::vector<Change> changes;
        std::vector<Message> messages;
        int cutOffs = 0;
    };

    // Starts the bus; throws what Start threw.
    RecordingBus(std::vector<std::string> urls, std::string id, std::string service = "tovrin");
    // Destroys the bus on its loop: it leaves the service.
    ~RecordingBus();
    RecordingBus(const RecordingBus&) = delete;
    RecordingBus& operator=(const RecordingBus&) = delete;

    // Runs call(NatsBus&) on the bus's loop and gives its result.
    template <typename Call>
    auto Do(Call call) -> decltype(call(std::declval<NatsBus&>()));

    Record record() const;
    NodeRef self();
    // done(claimed, revision) of one Claim.
    std::pair<bool, std::uint64_t> Claim(Registry registry, const std::string& key,
                                         const std::string& name);
    // The last change reported for the key, if any.
    std::optional<Change> LastChange(Registry registry, const std::string& key) const;
    bool SawUp(const NodeRef& node) const;
    bool SawDown(const NodeRef& node) const;

  private:
    NodeBus::Events Recorder();

    asio::io_context loop_;
    std::unique_ptr<NatsBus> bus_;
    mutable std::mutex mutex_;
    Record record_;
    std::thread thread_;
};

// Polls the condition until it holds or the time is up; whether it held.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds most = std::chrono::seconds(10));

template <typename Call>
auto RecordingBus::Do(Call call) -> decltype(call(std::declval<NatsBus&>())) {
    using Result = decltype(call(*bus_));
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [this, call = std::move(call)]() mutable { return call(*bus_); });
    auto result = task->get_future();
    asio::post(loop_, [task] { (*task)(); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        throw std::runtime_error("the bus's loop did not run the call in time");
    }
    return result.get();
}
