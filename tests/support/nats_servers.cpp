/*
 * Runs nats-server child processes on loopback ports and judges by HTTP polls of their monitoring
 * ports when they are ready. Start picks the ports of all servers before the first launch, because
 * in a cluster each command line names the cluster ports of the others. The entries of servers_
 * carry ports and pid between the steps, and a pid of 0 means there is no process to end. Storage
 * and logs lie under one temporary folder that lasts until the destructor.
 */
#include "tests/support/nats_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kMostWaitToServe = 30s;
constexpr auto kPollEvery = 50ms;

// The port is left at 0 for bind, so the system picks a free one, which getsockname then reads
// back. The socket is closed again so that nats-server can bind the port itself.
std::uint16_t FreeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// The answer of the server's monitoring port to one plain HTTP request, "" when none.
std::string HttpGet(std::uint16_t port, const std::string& path) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // With this limit of one second, a server that accepts but stays silent cannot hold up the
        // caller's polling: recv fails and the loop below ends.
        timeval timeout{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the test process.
        if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(socket);
    return answer;
}

std::string Route(std::uint16_t port) {
    return "nats://127.0.0.1:" + std::to_string(port);
}

}  // namespace

NatsServers::NatsServers() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nats-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards pattern holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for nats-server");
    }
    folder_ = pattern;
}

NatsServers::~NatsServers() {
    // The processes end first, so that none still writes into the folder during its removal. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool NatsServers::Start(std::size_t count) {
    Stop();
    servers_.assign(count, {});
    for (Server& server : servers_) {
        server = {FreeLoopbackPort(), FreeLoopbackPort(), FreeLoopbackPort(), 0};
    }
    // All servers are launched before any is awaited: a cluster needs its peers to elect a leader,
    // so waiting for the first one alone would run into the time limit.
    for (std::size_t i = 0; i < count; ++i) {
        if (!Launch(i)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!AwaitAnswer(i, "/healthz")) {
            ShowLogs();
            return false;
        }
    }
    return true;
}

std::vector<std::string> NatsServers::Urls() const {
    std::vector<std::string> urls;
    for (const Server& server : servers_) {
        urls.push_back(Route(server.clientPort));
    }
    return urls;
}

void NatsServers::Kill(std::size_t i) {
    // at() throws std::out_of_range for an index that Start has not set up.
    Server& server = servers_.at(i);
    if (server.pid > 0) {
        ::kill(server.pid, SIGKILL);
        ::waitpid(server.pid, nullptr, 0);
        // The process has been reaped by now. Clearing the pid makes a second Kill do nothing,
        // where the old number might already belong to another process.
        server.pid = 0;
    }
}

bool NatsServers::Restart(std::size_t i) {
    // The old process must be gone before the new one takes over its ports and storage folder.
    // After an earlier Kill this does nothing.
    Kill(i);
    if (!Launch(i) || !AwaitAnswer(i, "/varz")) {
        ShowLogs();
        return false;
    }
    return true;
}

void NatsServers::Stop() {
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        Kill(i);
    }
}

bool NatsServers::Launch(std::size_t i) {
    const Server& server = servers_[i];
    const std::string name = "n" + std::to_string(i);
    std::vector<std::string> arguments = {"nats-server",
                                          "-a",
                                          "127.0.0.1",
                                          "-p",
                                          std::to_string(server.clientPort),
                                          "-m",
                                          std::to_string(server.monitorPort),
                                          "-js",
                                          "-sd",
                                          (folder_ / name).string(),
                                          "-n",
                                          name,
                                          "-l",
                                          LogOf(i).string()};
    // A single server gets no cluster arguments. Of three servers, number 1 gets the routes of 0
    // and 2, joined by a comma.
    if (servers_.size() > 1) {
        std::string routes;
        for (std::size_t other = 0; other < servers_.size(); ++other) {
            if (other != i) {
                routes += (routes.empty() ? "" : ",") + Route(servers_[other].clusterPort);
            }
        }
        arguments.insert(arguments.end(), {"--cluster", Route(server.clusterPort), "--routes",
                                           routes, "--cluster_name", "tests"});
    }
    // These pointers lead into the strings of arguments, so that vector must stay unchanged until
    // the spawn call has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "nats-server", nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << "cannot start nats-server\n";
        return false;
    }
    servers_[i].pid = pid;
    return true;
}

// Until the monitoring port answers the path with 200 OK: /healthz passes once JetStream
// serves (a new cluster has elected its leader), /varz as soon as the server takes clients.
bool NatsServers::AwaitAnswer(std::size_t i, const std::string& path) const {
    const auto giveUp = std::chrono::steady_clock::now() + kMostWaitToServe;
    while (std::chrono::steady_clock::now() < giveUp) {
        const std::string answer = HttpGet(servers_[i].monitorPort, path);
        // Looks at the status line alone: "HTTP/1.1 200 OK" passes, while another status or the
        // empty answer of a refused connection leads to the next poll.
        if (answer.substr(0, answer.find('\r')).ends_with(" 200 OK")) {
            return true;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    return false;
}

void NatsServers::ShowLogs() const {
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        std::ifstream log(LogOf(i));
        std::cerr << "--- nats-server " << i << " ---\n" << log.rdbuf() << "\n";
    }
}

std::filesystem::path NatsServers::LogOf(std::size_t i) const {
    return folder_ / ("n" + std::to_string(i) + ".log");
}
