#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// nats-server processes of the test's own, with JetStream, on free loopback ports: one alone,
// or several routed into one cluster. Each keeps its ports and its storage folder through a
// kill and a restart, so that clients given the URLs find it again. Every process is ended by
// its pid when the fixture goes.
class NatsServers {
  public:
    NatsServers();
    ~NatsServers();
    NatsServers(const NatsServers&) = delete;
    NatsServers& operator=(const NatsServers&) = delete;

    // Starts count servers and waits until each serves JetStream (a cluster has elected its
    // leader); false, with the servers' logs on stderr, when they do not within 30 s.
    bool Start(std::size_t count);
    // nats://127.0.0.1:PORT of each server, in order.
    std::vector<std::string> Urls() const;
    // Ends server i with SIGKILL, as a crash would.
    void Kill(std::size_t i);
    // Starts server i again, on its ports and folder; waits until it takes clients (its
    // JetStream may need longer, while the cluster's leaders are elected).
    bool Restart(std::size_t i);
    // Ends every server.
    void Stop();
    std::size_t size() const { return servers_.size(); }

  private:
    struct Server {
        std::uint16_t clientPort = 0;
        std::uint16_t clusterPort = 0;
        std::uint16_t monitorPort = 0;
        pid_t pid = 0;
    };

    bool Launch(std::size_t i);
    bool AwaitAnswer(std::size_t i, const std::string& path) const;
    void ShowLogs() const;
    std::filesystem::path LogOf(std::size_t i) const;

    std::filesystem::path folder_;
    std::vector<Server> servers_;
};
