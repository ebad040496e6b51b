#pragma once

#include <string>
#include <utility>

#include "server/client_link.h"
#include "server/node_outbox.h"

// A user of another node as this node's rooms see it: what is sent to it goes to its node.
class RemoteLink : public ClientLink {
  public:
    // clientRef: how the user's node names the user's connection.
    RemoteLink(NodeOutbox& outbox, NodeRef node, std::string clientRef, std::string address)
        : outbox_(outbox),
          node_(std::move(node)),
          clientRef_(std::move(clientRef)),
          address_(std::move(address)) {}

    void Send(const SharedMessage& message) override {
        outbox_.Deliver(node_, clientRef_, message);
    }
    using ClientLink::Send;
    // The user's own node closes its connection and holds its input.
    void Close() override {}
    void PauseInput() override {}
    void ResumeInput() override {}
    void LoggedOn() override {}
    const std::string& peerAddress() const override { return address_; }

    const NodeRef& node() const { return node_; }
    void SetAddress(std::string address) { address_ = std::move(address); }

  private:
    NodeOutbox& outbox_;
    NodeRef node_;
    std::string clientRef_;
    std::string address_;
};
