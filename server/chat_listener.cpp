#include "server/chat_listener.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

#include "server/server_log.h"

namespace {
// After a failed accept (out of file handles, say) the next try waits a little.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

std::string AddressOf(const asio::ip::tcp::socket& socket) {
    std::error_code error;
    auto address = socket.remote_endpoint(error).address();
    if (error) {
        return "";
    }
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address.to_string();
}

// Takes the socket from Asio for a connection loop: non-blocking, without Nagle's delay.
int ReleasedForLoop(asio::ip::tcp::socket& socket) {
    std::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    socket.non_blocking(true, ignored);
    return socket.release(ignored);
}
}  // namespace

ChatListener::ChatListener(asio::io_context& loop, ChatService& service,
                           ConnectionLoops& connectionLoops,
                           const asio::ip::tcp::endpoint& endpoint, const ConnectionLimits& limits)
    : loop_(loop),
      service_(service),
      connectionLoops_(connectionLoops),
      acceptor_(loop, endpoint, /*reuse_addr=*/true),
      retryTimer_(loop),
      limits_(limits) {}

void ChatListener::Start() {
    AcceptNext();
}

void ChatListener::Stop(std::function<void()> allClosed) {
    std::error_code ignored;
    acceptor_.close(ignored);
    retryTimer_.cancel();
    allClosed_ = std::move(allClosed);
    service_.CloseAll();
    if (connections_.empty()) {
        allClosed_();
    }
}

void ChatListener::AcceptNext() {
    acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        OnAccepted(error, std::move(socket));
    });
}

void ChatListener::OnAccepted(const std::error_code& error, asio::ip::tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor_.is_open()) {
        return;
    }
    if (!error) {
        Serve(std::move(socket));
    } else {
        LogEvent("accept failed: " + error.message());
        retryTimer_.expires_after(kAcceptRetryDelay);
        retryTimer_.async_wait([this](const std::error_code& waitError) {
            if (!waitError) {
                AcceptNext();
            }
        });
        return;
    }
    AcceptNext();
}

void ChatListener::Serve(asio::ip::tcp::socket socket) {
    const std::string address = AddressOf(socket);
    std::size_t& fromAddress = connectionsByAddress_[address];
    if (fromAddress >= limits_.maxConnectionsPerAddress) {
        LogEvent("connection refused: " + std::to_string(fromAddress) + " already served from " +
                 address);
        return;
    }
    if (connections_.size() >= limits_.maxConnections && !MakeRoom()) {
        LogEvent("connection refused: " + std::to_string(limits_.maxConnections) +
                 " already served, all logged on");
        return;
    }
    const int fd = ReleasedForLoop(socket);
    if (fd < 0) {
        return;
    }
    auto connection = std::make_shared<ClientConnection>(
        loop_, fd, address, connectionLoops_, connectionLoops_.NextLoop(), service_,
        limits_.logOnTimeout, [this](ClientConnection* done) { OnFinished(done); });
    ++fromAddress;
    connections_.emplace(connection.get(), connection);
    notLoggedOn_.Add(connection.get());
    peakConnections_ = std::max(peakConnections_, connections_.size());
    connection->Start();
}

void ChatListener::OnFinished(ClientConnection* connection) {
    const auto fromAddress = connectionsByAddress_.find(connection->peerAddress());
    if (--fromAddress->second == 0) {
        connectionsByAddress_.erase(fromAddress);
    }
    notLoggedOn_.Remove(connection);
    connections_.erase(connection);
    GiveBackMemory();
    if (connections_.empty() && allClosed_) {
        std::exchange(allClosed_, nullptr)();
    }
}

// An idle connection then cannot keep a newer one out for the whole log-on time. The closed
// one leaves the count once its end has run, in the next loop turn.
bool ChatListener::MakeRoom() {
    ClientConnection* oldest = notLoggedOn_.TakeOldest();
    if (!oldest) {
        return false;
    }
    LogEvent(std::to_string(limits_.maxConnections) +
             " connections served: closing the oldest that has not logged on, from " +
             oldest->peerAddress());
    oldest->Drop();
    return true;
}

// The allocator keeps freed memory for reuse; once half the connections since the last time
// have closed, what their buffers held goes back to the system.
void ChatListener::GiveBackMemory() {
    if (connections_.size() * 2 > peakConnections_) {
        return;
    }
    malloc_trim(0);
    peakConnections_ = connections_.size();
}
