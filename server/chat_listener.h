#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <unordered_map>

#include "server/chat_service.h"
#include "server/client_connection.h"

// Accepts clients and owns their connections until each one is finished.
class ChatListener {
  public:
    // Throws std::system_error when the address cannot be bound.
    ChatListener(asio::io_context& loop, ChatService& service,
                 const asio::ip::tcp::endpoint& endpoint, std::size_t maxConnections);

    asio::ip::tcp::endpoint localEndpoint() const { return acceptor_.local_endpoint(); }

    void Start();
    // Stops accepting, closes every connection and calls allClosed once none is left.
    void Stop(std::function<void()> allClosed);

  private:
    void AcceptNext();
    void OnAccepted(const std::error_code& error, asio::ip::tcp::socket socket);
    void OnFinished(ClientConnection* connection);

    ChatService& service_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retryTimer_;
    std::size_t maxConnections_;
    std::unordered_map<ClientConnection*, std::shared_ptr<ClientConnection>> connections_;
    std::function<void()> allClosed_;
};
