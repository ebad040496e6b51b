#pragma once

#include <asio/io_context.hpp>
#include <memory>

#include "server/node_bus.h"
#include "server/server_options.h"

// The bus that joins this node to the other nodes of its service (--cluster), not yet
// started; none when the options name no cluster.
std::unique_ptr<NodeBus> OpenNodeBus(asio::io_context& loop, const ServerOptions& options);
