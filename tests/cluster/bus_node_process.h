#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The nats_bus_node program as a child process, for tests that crash or stop a node: its
// output lines are gathered as they come; it is killed by its pid at the end.
class BusNodeProcess {
  public:
    explicit BusNodeProcess(const std::vector<std::string>& arguments);
    ~BusNodeProcess();
    BusNodeProcess(const BusNodeProcess&) = delete;
    BusNodeProcess& operator=(const BusNodeProcess&) = delete;

    // The first output line (from the start, or after the lines already taken) that starts
    // with the prefix, without it; none when none comes in time.
    std::optional<std::string> AwaitLine(const std::string& prefix,
                                         std::chrono::milliseconds most = std::chrono::seconds(15));
    void Signal(int signal);
    void Kill();

  private:
    void Read(int output);

    pid_t pid_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t taken_ = 0;
    std::thread reader_;
};
