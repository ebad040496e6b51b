/*
 * Brings up the NATS servers, a database and three nodes, in that order, because the nodes'
 * command lines carry the URLs of the other two. Start then waits until the nodes' logs show that
 * they have found one another. It appends to the list of nodes and is meant to be called once per
 * object.
 */
#include "tests/nodes/three_node_service.h"

#include <unistd.h>

#include <iostream>

#include "tests/server/throwaway_postgres.h"

namespace {
// Allowed for one node's start and, separately, for each log line awaited in SeesTheOthers.
constexpr int kStartMs = 30000;

QString NodeId(std::size_t i) {
    return QStringLiteral("n%1").arg(i + 1);
}

// A database no other service of this test process has used.
std::string FreshDatabaseName() {
    // The process id keeps parallel test processes apart and the counter keeps services within one
    // process apart, as in service_4711_1 and service_4711_2.
    static int made = 0;
    return "service_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
}
}  // namespace

ThreeNodeService::ThreeNodeService(std::size_t natsServers, QStringList extraArguments)
    : natsCount_(natsServers), extraArguments_(std::move(extraArguments)) {}

QString ThreeNodeService::address(std::size_t i) {
    return QStringLiteral("127.0.0.%1").arg(11 + i);
}

QStringList ThreeNodeService::ArgumentsOf(std::size_t i, const std::string& databaseUrl) const {
    const std::vector<std::string> urls = nats_.Urls();
    QStringList rotated;
    for (std::size_t k = 0; k < urls.size(); ++k) {
        // With three servers, node 1 gets URLs 1, 2, 0. With one server the remainder is 0 and the
        // nodes get the same URL.
        rotated << QString::fromStdString(urls[(i + k) % urls.size()]);
    }
    // --database-url takes the place of the SQLite file TovrinProcess names.
    return QStringList{"--listen",         address(i),
                       "--public-address", address(i),
                       "--node-id",        NodeId(i),
                       "--cluster",        rotated.join(','),
                       "--database-url",   QString::fromStdString(databaseUrl)} +
           extraArguments_;
}

bool ThreeNodeService::Start() {
    if (!nats_.Start(natsCount_)) {
        return false;
    }
    auto& postgres = ThrowawayPostgres::Shared();
    // The PostgreSQL server is shared within the process, so a later service finds it running and
    // adds just a database.
    if (!postgres.running() && !postgres.Start()) {
        std::cerr << "cannot start PostgreSQL\n";
        return false;
    }
    const std::string databaseUrl = postgres.Url(FreshDatabaseName());
    for (std::size_t i = 0; i < kNodes; ++i) {
        // The node is stored before it is started, so logs() includes the output of one that fails
        // to start.
        nodes_.push_back(std::make_unique<TovrinProcess>(ArgumentsOf(i, databaseUrl), QString(),
                                                         TovrinProcess::Backend::kSqlite));
        if (!nodes_.back()->Start(kStartMs)) {
            std::cerr << logs();
            return false;
        }
    }
    // This needs a loop of its own: the first node cannot report the later ones live before they
    // have been started.
    for (std::size_t i = 0; i < kNodes; ++i) {
        if (!SeesTheOthers(i)) {
            std::cerr << logs();
            return false;
        }
    }
    return true;
}

bool ThreeNodeService::SeesTheOthers(std::size_t i) {
    for (std::size_t other = 0; other < kNodes; ++other) {
        const QByteArray live = "node " + NodeId(other).toUtf8() + " is live";
        if (other != i && !nodes_[i]->WaitForLog(live, kStartMs)) {
            return false;
        }
    }
    return true;
}

std::string ThreeNodeService::logs() {
    std::string all;
    // Counts the nodes made so far, not kNodes, since Start may have failed before making them
    // all.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        all += "--- " + NodeId(i).toStdString() + " ---\n" + nodes_[i]->log().toStdString();
    }
    return all;
}
