#pragma once

#include <asio/io_context.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "in_process_bus.h"
#include "server/chat_service.h"
#include "server/hash_workers.h"
#include "server/password_hasher.h"
#include "server/store_thread.h"

// A client of one node, without a socket: what it is sent is recorded, what it sends waits
// while its input is paused, as a connection's would.
class RecordingClient : public ClientLink {
  public:
    RecordingClient(asio::io_context& loop, ChatService& service, std::string address);

    void Send(const SharedMessage& message) override;
    using ClientLink::Send;
    void Close() override { closed = true; }
    void PauseInput() override { ++pauses_; }
    void ResumeInput() override;
    void LoggedOn() override {}
    const std::string& peerAddress() const override { return address_; }

    // Hands a message to the service, or keeps it until the input resumes.
    void Type(const std::string& text);
    // Whether a message with that code (and, when given, exactly that text) has come.
    bool Got(const std::string& code, const std::string& text = "") const;
    // How many messages with that code have come.
    int Count(const std::string& code) const;
    void Forget() { received.clear(); }
    void HangUp();

    ClientId id = 0;
    bool closed = false;
    std::vector<std::string> received;

  private:
    asio::io_context& loop_;
    ChatService& service_;
    std::string address_;
    int pauses_ = 0;
    std::deque<std::string> waiting_;
};

// Three nodes "a", "b" and "c" of one service on one event loop, sharing one SQLite file; an
// unknown name logs on with any password, creating its account.
class ServiceNodes {
  public:
    ServiceNodes();
    ~ServiceNodes();

    RecordingClient& LogOn(const std::string& node, const std::string& name);
    // Runs the loop until the condition holds; false when it did not within a few seconds.
    bool RunUntil(const std::function<bool()>& condition);
    // Runs the loop for a short while, for checks that something did not come.
    void Settle();
    // Runs what is ready on the loop, and what that made ready, without waiting.
    void Poll();
    void Kill(const std::string& node) { hub_.Kill(node); }
    void CutOff(const std::string& node) { hub_.CutOff(node); }
    InProcessHub& hub() { return hub_; }
    ChatService& service(const std::string& node) { return *nodes_.at(node)->service; }

  private:
    struct Node {
        std::unique_ptr<NodeBus> bus;
        std::unique_ptr<StoreThread> store;
        std::unique_ptr<ChatService> service;
    };

    std::string folder_;
    asio::io_context loop_;
    PasswordHasher hasher_{HashCost::kMinimal};
    HashWorkers workers_{loop_, 1};
    InProcessHub hub_{loop_};
    std::map<std::string, std::unique_ptr<Node>> nodes_;
    std::vector<std::unique_ptr<RecordingClient>> clients_;
};
