#pragma once

#include <asio/io_context.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/client_link.h"
#include "server/node_bus.h"
#include "server/node_message.h"

// Records for other nodes, gathered while the chat state works and sent once per event-loop
// turn, one payload per node, in the order they were added.
class NodeOutbox {
  public:
    NodeOutbox(asio::io_context& loop, NodeBus& bus) : loop_(loop), bus_(bus) {}

    void Add(const NodeRef& to, std::string_view kind, const std::vector<std::string_view>& fields);
    // A server message for one client of that node; the same message for several of its
    // clients in a row travels once.
    void Deliver(const NodeRef& to, std::string_view clientRef, const SharedMessage& message);
    // Drops what waits for a node that has gone.
    void Forget(const NodeRef& node);
    // Sends what waits now, before something that goes another way (a registry write).
    void Flush();

  private:
    struct Pending {
        NodeRef to;
        NodeMessageWriter writer;
        SharedMessage message;  // the message of the deliveries still being gathered
        std::vector<std::string> clientRefs;
    };

    Pending& For(const NodeRef& to);
    static void CloseDeliveries(Pending& pending);
    void SendIfLarge(Pending& pending);

    asio::io_context& loop_;
    NodeBus& bus_;
    std::unordered_map<std::string, Pending> pending_;  // by node id
    bool flushQueued_ = false;
};
