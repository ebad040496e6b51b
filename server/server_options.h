#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/password_hasher.h"

// The number of cores, at most 8.
std::size_t DefaultThreadCount();

struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    // 0 lets the system choose; the chosen port is logged as "listening on ADDRESS:PORT".
    std::uint16_t port = 7069;
    std::string databasePath = "tovrin.sqlite";
    // A libpq connection URI or keyword string; when set, the store is in PostgreSQL.
    std::string databaseUrl;
    // When set, copy this SQLite database into databaseUrl's and end.
    std::string migrateSqliteFrom;
    std::string messageOfTheDay;
    std::vector<std::string> serverHosts;
    // Development only: a log-on with an unknown, acceptable name creates that account.
    bool createAccountAtLogOn = false;
    HashCost hashCost = HashCost::kInteractive;
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerAddress = 128;
    // A connection that has not logged on within this time is closed: long enough to fill in
    // the sign-up form.
    std::chrono::seconds logOnTimeout{600};
    // Threads that serve the connections' sockets; with more than one, the chat state has a
    // thread of its own beside them.
    std::size_t threads = DefaultThreadCount();
    // When set, this node is one of a service's nodes, joined over the NATS servers at these
    // nats:// URLs (tried in this order); every node of the service shares databaseUrl.
    std::vector<std::string> clusterUrls;
    // This node among them: 1 to 64 of [A-Za-z0-9_-].
    std::string nodeId;
    // What clients reach this node at (at most 19 characters): listenAddress unless that is a
    // wildcard address.
    std::string publicAddress;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;
    // Set when the options are refused, or when help or the version was asked for (then
    // options is empty too).
    std::string message;
    // True when the message answers --help or --version rather than refusing the options.
    bool answered = false;
};

ParsedOptions ParseServerOptions(const std::vector<std::string>& arguments);
