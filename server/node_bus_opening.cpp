#include "server/node_bus_opening.h"

#include "server/nats_bus.h"

// Makes a NATS bus from the cluster options; without cluster URLs the result is null, which
// callers must handle.
std::unique_ptr<NodeBus> OpenNodeBus(asio::io_context& loop, const ServerOptions& options) {
    if (options.clusterUrls.empty()) {
        return nullptr;
    }
    return std::make_unique<NatsBus>(
        loop, NatsBusSettings{options.clusterUrls, options.nodeId, options.publicAddress});
}
