#pragma once

#include <asio/io_context.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/node_bus.h"

class InProcessBus;

// The nodes of one service inside one test process, on one event loop: registries, liveness
// and node-to-node messages as the real bus provides them, every event handed over later on
// the loop. A node can be killed (the others see it go) or cut off (it sees itself go).
class InProcessHub {
  public:
    explicit InProcessHub(asio::io_context& loop) : loop_(loop) {}

    std::unique_ptr<NodeBus> Node(const std::string& id, const std::string& address);
    void Kill(const std::string& id);
    void CutOff(const std::string& id);
    // Hands a payload to a node as if another node had sent it.
    void Inject(const std::string& from, const std::string& to, std::string payload);
    // The largest payload a node has sent so far (NATS takes at most 1 MiB).
    std::size_t largestPayload() const { return largestPayload_; }

  private:
    friend class InProcessBus;

    void Join(InProcessBus& node);
    void Leave(InProcessBus& node);
    void Write(Registry registry, const std::string& key, RegistryEntry entry);
    void Clear(Registry registry, const std::string& key);
    void Publish(Registry registry, const std::string& key, const RegistryEntry* entry);
    InProcessBus* Live(const std::string& id);
    void Down(InProcessBus& node);

    asio::io_context& loop_;
    std::vector<InProcessBus*> nodes_;
    std::map<std::pair<Registry, std::string>, RegistryEntry> entries_;
    std::uint64_t revision_ = 0;
    std::size_t largestPayload_ = 0;
};

class InProcessBus : public NodeBus {
  public:
    InProcessBus(InProcessHub& hub, LiveNode node) : hub_(hub), node_(std::move(node)) {}
    ~InProcessBus() override;

    void Start(Events events) override;
    const NodeRef& self() const override { return node_.ref; }
    std::vector<LiveNode> LiveNodes() const override;
    bool StillLive() override { return live_; }
    void Claim(Registry registry, const std::string& key, const std::string& name,
               std::function<void(bool, std::uint64_t)> done) override;
    void Put(Registry registry, const std::string& key, const std::string& name) override;
    void Release(Registry registry, const std::string& key) override;
    void Send(const NodeRef& to, std::string payload) override;

  private:
    friend class InProcessHub;

    InProcessHub& hub_;
    LiveNode node_;
    Events events_;
    bool live_ = false;
};
