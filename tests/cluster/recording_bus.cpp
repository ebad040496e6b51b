#include "tests/cluster/recording_bus.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <exception>

RecordingBus::RecordingBus(std::vector<std::string> urls, std::string id, std::string service)
    : bus_(std::make_unique<NatsBus>(loop_, NatsBusSettings{std::move(urls), std::move(id),
                                                            "127.0.0.1", std::move(service)})) {
    std::promise<void> started;
    auto hasStarted = started.get_future();
    thread_ = std::thread([this, &started] {
        auto work = asio::make_work_guard(loop_);
        try {
            bus_->Start(Recorder());
            started.set_value();
        } catch (...) {
            started.set_exception(std::current_exception());
        }
        loop_.run();
    });
    try {
        hasStarted.get();
    } catch (...) {
        loop_.stop();
        thread_.join();
        throw;
    }
}

RecordingBus::~RecordingBus() {
    asio::post(loop_, [this] {
        bus_.reset();
        loop_.stop();
    });
    thread_.join();
}

NodeBus::Events RecordingBus::Recorder() {
    NodeBus::Events events;
    events.nodeUp = [this](const LiveNode& node) {
        std::lock_guard lock(mutex_);
        record_.ups.push_back(node);
    };
    events.nodeDown = [this](const NodeRef& node) {
        std::lock_guard lock(mutex_);
        record_.downs.push_back(node);
    };
    events.changed = [this](Registry registry, const std::string& key, const RegistryEntry* entry) {
        std::lock_guard lock(mutex_);
        record_.changes.push_back(
            {registry, key, entry ? std::optional<RegistryEntry>(*entry) : std::nullopt});
    };
    events.message = [this](const NodeRef& from, std::string_view payload) {
        std::lock_guard lock(mutex_);
        record_.messages.push_back({from, std::string(payload)});
    };
    events.cutOff = [this] {
        std::lock_guard lock(mutex_);
        ++record_.cutOffs;
    };
    return events;
}

RecordingBus::Record RecordingBus::record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

NodeRef RecordingBus::self() {
    return Do([](NatsBus& bus) { return bus.self(); });
}

std::pair<bool, std::uint64_t> RecordingBus::Claim(Registry registry, const std::string& key,
                                                   const std::string& name) {
    auto answer = std::make_shared<std::promise<std::pair<bool, std::uint64_t>>>();
    auto result = answer->get_future();
    Do([=](NatsBus& bus) {
        bus.Claim(registry, key, name, [answer](bool claimed, std::uint64_t revision) {
            answer->set_value({claimed, revision});
        });
        return 0;
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        throw std::runtime_error("no answer to a claim in time");
    }
    return result.get();
}

std::optional<RecordingBus::Change> RecordingBus::LastChange(Registry registry,
                                                             const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (auto change = record_.changes.rbegin(); change != record_.changes.rend(); ++change) {
        if (change->registry == registry && change->key == key) {
            return *change;
        }
    }
    return std::nullopt;
}

bool RecordingBus::SawUp(const NodeRef& node) const {
    std::lock_guard lock(mutex_);
    for (const LiveNode& up : record_.ups) {
        if (up.ref == node) {
            return true;
        }
    }
    return false;
}

bool RecordingBus::SawDown(const NodeRef& node) const {
    std::lock_guard lock(mutex_);
    for (const NodeRef& down : record_.downs) {
        if (down == node) {
            return true;
        }
    }
    return false;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
