#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/chat_service.h"
#include "server/client_connection.h"
#include "server/connection_loops.h"
#include "server/connections_not_logged_on.h"

struct ConnectionLimits {
    std::size_t maxConnections;
    std::size_t maxConnectionsPerAddress;
    std::chrono::seconds logOnTimeout;  // for a connection to log on in
};

// Accepts clients, hands each one's socket to a connection loop in turn and owns their
// connections until each one is finished. Beyond the limit of one remote address a new
// connection is closed at once; at the limit of all, the oldest connection that has not logged
// on is closed to make room, or the new one when all have.
class ChatListener {
  public:
    // Throws std::system_error when the address cannot be bound.
    ChatListener(asio::io_context& loop, ChatService& service, ConnectionLoops& connectionLoops,
                 const asio::ip::tcp::endpoint& endpoint, const ConnectionLimits& limits);

    asio::ip::tcp::endpoint localEndpoint() const { return acceptor_.local_endpoint(); }

    void Start();
    // Stops accepting, closes every connection and calls allClosed once none is left.
    void Stop(std::function<void()> allClosed);

  private:
    void AcceptNext();
    void OnAccepted(const std::error_code& error, asio::ip::tcp::socket socket);
    void Serve(asio::ip::tcp::socket socket);
    bool MakeRoom();
    void OnFinished(ClientConnection* connection);
    void GiveBackMemory();

    asio::io_context& loop_;
    ChatService& service_;
    ConnectionLoops& connectionLoops_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retryTimer_;
    ConnectionLimits limits_;
    std::unordered_map<ClientConnection*, std::shared_ptr<ClientConnection>> connections_;
    std::unordered_map<std::string, std::size_t> connectionsByAddress_;
    ConnectionsNotLoggedOn notLoggedOn_;
    std::size_t peakConnections_ = 0;  // the most served at once since memory was last given back
    std::function<void()> allClosed_;
};
