#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/tovrin_process.h"
#include "tests/support/nats_servers.h"

// One chat service of three tovrin nodes, n1 to n3, listening on 127.0.0.11 to 127.0.0.13 (on
// ports the system picks, each its own public address), joined over nats-server processes of
// the test's own and sharing one fresh database of the test process's throwaway PostgreSQL.
class ThreeNodeService {
  public:
    static constexpr std::size_t kNodes = 3;

    // With more than one NATS server they form one cluster, and node i is given their URLs
    // starting at server i, so that the nodes sit on different servers.
    explicit ThreeNodeService(std::size_t natsServers = 1, QStringList extraArguments = {});

    // Starts the NATS servers, the database and the nodes, one after the other, and waits
    // until each node counts the other two live; false, with what went wrong on stderr, when
    // that did not happen in time.
    bool Start();

    TovrinProcess& node(std::size_t i) { return *nodes_.at(i); }
    static QString address(std::size_t i);
    quint16 port(std::size_t i) const { return nodes_.at(i)->port(); }
    NatsServers& nats() { return nats_; }
    // Every node's log, for a failure's message.
    std::string logs();

  private:
    QStringList ArgumentsOf(std::size_t i, const std::string& databaseUrl) const;
    bool SeesTheOthers(std::size_t i);

    std::size_t natsCount_;
    QStringList extraArguments_;
    NatsServers nats_;
    std::vector<std::unique_ptr<TovrinProcess>> nodes_;
};
