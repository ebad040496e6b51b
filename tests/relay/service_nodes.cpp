/*
 * Runs three chat services, a, b and c, on one event loop, joined by the in-process hub and
 * sharing one account database. Recording clients type messages into a service and keep what it
 * sends back. Nothing on the loop advances by itself: a test has to call RunUntil(), Settle() or
 * Poll().
 */
#include "service_nodes.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "protocol/server_message.h"
#include "server/sqlite_account_store.h"

RecordingClient::RecordingClient(asio::io_context& loop, ChatService& service, std::string address)
    : loop_(loop), service_(service), address_(std::move(address)) {
    id = service_.Connect(*this);
}

void RecordingClient::Send(const SharedMessage& message) {
    // Stores the text without its last byte, so a message must not be empty.
    received.emplace_back(message->substr(0, message->size() - 1));
}

void RecordingClient::ResumeInput() {
    // Input resumes when the last pause is lifted. The waiting texts are handled from the loop,
    // not inside the service's own call. Handling one may pause input again, so the count is
    // checked each time and the rest stays queued.
    if (--pauses_ == 0 && !waiting_.empty()) {
        asio::post(loop_, [this] {
            while (pauses_ == 0 && !waiting_.empty()) {
                const std::string text = std::move(waiting_.front());
                waiting_.pop_front();
                service_.Handle(id, text);
            }
        });
    }
}

void RecordingClient::Type(const std::string& text) {
    // After a resume, older texts may still wait for the posted handler; queuing behind them keeps
    // the order.
    if (pauses_ > 0 || !waiting_.empty()) {
        waiting_.push_back(text);
    } else if (!closed) {
        service_.Handle(id, text);
    }
}

bool RecordingClient::Got(const std::string& code, const std::string& text) const {
    for (const auto& message : received) {
        if (ServerMessage::FromText(message).code() == code && (text.empty() || message == text)) {
            return true;
        }
    }
    return false;
}

int RecordingClient::Count(const std::string& code) const {
    int count = 0;
    for (const auto& message : received) {
        count += ServerMessage::FromText(message).code() == code ? 1 : 0;
    }
    return count;
}

void RecordingClient::HangUp() {
    service_.Disconnect(id);
    closed = true;
}

ServiceNodes::ServiceNodes() {
    // mkdtemp() writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/service-nodes-XXXXXX";
    folder_ = mkdtemp(pattern);
    int address = 1;
    for (const char* id : {"a", "b", "c"}) {
        auto node = std::make_unique<Node>();
        node->bus = hub_.Node(id, "127.0.3." + std::to_string(address++));
        node->store =
            std::make_unique<StoreThread>(loop_, OpenSqliteStore(folder_ + "/accounts.sqlite"));
        node->service = std::make_unique<ChatService>(
            loop_, *node->store, hasher_, workers_, ServiceSettings{"", {}, true}, node->bus.get());
        nodes_.emplace(id, std::move(node));
    }
    Settle();
}

ServiceNodes::~ServiceNodes() {
    // Clients refer to the services and go first; the stores are destroyed before their folder is
    // deleted.
    clients_.clear();
    nodes_.clear();
    std::filesystem::remove_all(folder_);
}

RecordingClient& ServiceNodes::LogOn(const std::string& node, const std::string& name) {
    const std::string address = "127.0.4." + std::to_string(clients_.size() + 1);
    auto& client =
        *clients_.emplace_back(std::make_unique<RecordingClient>(loop_, service(node), address));
    client.Type("1#@&#" + name + ":pw");
    RunUntil([&] { return client.Got("001"); });
    return client;
}

bool ServiceNodes::RunUntil(const std::function<bool()>& condition) {
    // Without the guard, run_for() would return at once when the loop has no work, turning the
    // wait for work done on other threads into a busy loop.
    const auto guard = asio::make_work_guard(loop_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        loop_.restart();
        loop_.run_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ServiceNodes::Settle() {
    const auto guard = asio::make_work_guard(loop_);
    loop_.restart();
    // The guard makes this last the full 200 ms, even if the loop falls idle.
    loop_.run_for(std::chrono::milliseconds(200));
}

void ServiceNodes::Poll() {
    loop_.restart();
    // Runs what is ready without waiting, and repeats until a pass finds nothing, so handlers
    // posted by other handlers run too. A loop that ran out of work has stopped and needs the
    // restart.
    while (loop_.poll() > 0) {
        loop_.restart();
    }
}
