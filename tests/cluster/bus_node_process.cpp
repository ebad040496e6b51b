/*
 * Starts the node program with its standard output led into a pipe, and gathers that output line
 * by line on a reader thread. The test thread takes lines through AwaitLine; the mutex guards the
 * list that both threads touch. Killing the child ends the output, and that in turn ends the
 * reader.
 */
#include "tests/cluster/bus_node_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

BusNodeProcess::BusNodeProcess(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("no pipe for the node process");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> words = {NATS_BUS_NODE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, which must stay unchanged until the spawn; the
    // list has to end with a null.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int failed = ::posix_spawn(&pid_, NATS_BUS_NODE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // posix_spawn returns its error instead of setting errno. No reader runs yet, so the read end
    // is closed here.
    if (failed != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot start " NATS_BUS_NODE);
    }
    reader_ = std::thread([this, output = pipeEnds[0]] { Read(output); });
}

BusNodeProcess::~BusNodeProcess() {
    // Kill comes first: the join waits for the end of the output, which a living child would hold
    // open.
    Kill();
    reader_.join();
}

void BusNodeProcess::Read(int output) {
    std::string pending;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(output, buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(got));
        // Stores whole lines only: from "up a 1\ndo" it keeps "up a 1" and leaves "do" for the
        // next read.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    ::close(output);
}

std::optional<std::string> BusNodeProcess::AwaitLine(const std::string& prefix,
                                                     std::chrono::milliseconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < giveUp) {
        {
            std::lock_guard lock(mutex_);
            // Lines that do not match are passed over for good, so callers must await lines in the
            // order they are printed.
            for (; taken_ < lines_.size(); ++taken_) {
                if (lines_[taken_].starts_with(prefix)) {
                    return lines_[taken_++].substr(prefix.size());
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void BusNodeProcess::Signal(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

void BusNodeProcess::Kill() {
    // A pid of 0 would signal the whole process group of the test. Resetting it after the wait
    // makes a repeated call harmless.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}
