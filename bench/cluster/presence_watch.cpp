// Watches, from other nodes, the users that chat_load put on one node: logs on one watcher per
// thousand of them (the most buddies a user may have), each with those users as its buddies,
// and records when each is first reported offline ("102") and online again ("101"). Reports
// to the conductor through the stage folder every 50 ms until it says stop:
//   watch.<first name>: names online-at-start offline-seen online-again last-offline-ns
//                       last-online-again-ns   (wall-clock times)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "load_plan.h"
#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/server_message.h"

namespace {

constexpr std::size_t kBuddiesPerWatcher = 1000;
constexpr int kPollMillis = 50;

// Uses the wall clock and not a steady one, because the times are written out for another process
// to compare with its own.
std::int64_t UnixNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct WatchPlan {
    LoadPlan users;                       // the load whose users are watched: clients, rooms, hosts
    std::size_t watchedHost = 0;          // the node whose users are watched
    std::vector<LoadEndpoint> watchFrom;  // where the watchers log on
    std::string stageFolder;
};

// Splits the command line: the two options of this program are taken out, and all others go on to
// ReadLoadPlan in their old order. Options are read as pairs of name and value, so a last name
// without a value is dropped.
std::optional<WatchPlan> ReadWatchPlan(int argc, char** argv) {
    WatchPlan plan;
    std::vector<char*> loadArguments{argv[0]};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--watched-host") {
            plan.watchedHost = std::stoul(argv[i + 1]);
        } else if (name == "--watch-from") {
            // Borrows the load plan's parser for the address list. The value is appended as if it
            // were --hosts, and the parser gets just the last three entries, of which the first
            // merely fills the place of the program name. Both entries are removed again
            // afterwards, so that the watchers' addresses do not replace the hosts of the watched
            // load.
            loadArguments.push_back(const_cast<char*>("--hosts"));
            loadArguments.push_back(argv[i + 1]);
            const auto from = ReadLoadPlan(3, loadArguments.data() + loadArguments.size() - 3);
            loadArguments.resize(loadArguments.size() - 2);
            if (!from) {
                return std::nullopt;
            }
            plan.watchFrom = from->hosts;
        } else {
            loadArguments.push_back(argv[i]);
            loadArguments.push_back(argv[i + 1]);
        }
    }
    auto users = ReadLoadPlan(static_cast<int>(loadArguments.size()), loadArguments.data());
    // The watched host is not asked for here; without the option it stays 0, the first node.
    if (!users || plan.watchFrom.empty() || users->stageFolder.empty()) {
        std::fputs(
            "usage: presence_watch --watched-host INDEX --watch-from ADDRESS:PORT,... "
            "--stage-folder DIR [chat_load's --clients --room-size --hosts --spread]\n",
            stderr);
        return std::nullopt;
    }
    plan.users = *users;
    plan.stageFolder = users->stageFolder;
    return plan;
}

// One logged-on connection. Start blocks until the buddy states are there, and from then on
// ReadAvailable takes what has come without waiting. Both use the same input buffer, so bytes that
// arrive right behind the states are kept for the first ReadAvailable. The object owns its socket
// and closes it at the end, so it must not be copied; main holds it by pointer.
class Watcher {
  public:
    Watcher(std::string name, std::vector<std::string> buddies)
        : name_(std::move(name)), buddies_(std::move(buddies)) {}

    // Logs on and sends the buddy list; returns once the server answered with their states.
    bool Start(const LoadEndpoint& host) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        // The plan keeps port and address in host byte order; the socket wants network order.
        server.sin_port = htons(host.port);
        server.sin_addr.s_addr = htonl(host.address);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
            return false;
        }
        // The order is the protocol's: the room list shows that the log-on was accepted, and only
        // then is the buddy list sent, whose answer holds the states.
        Send(ComposeLogOn(name_ + ":load-password"));
        if (!AwaitCode(codes::kRoomList)) {
            return false;
        }
        Send(ComposeBuddyList(buddies_));
        return AwaitCode(codes::kBuddyStates);
    }

    int fd() const { return fd_; }
    int onlineAtStart() const { return onlineAtStart_; }

    // Reads what arrived; false when the connection is gone.
    bool ReadAvailable(std::unordered_map<std::string, std::int64_t>& offlineAt,
                       std::unordered_map<std::string, std::int64_t>& onlineAgainAt) {
        char chunk[16384];
        // Does not wait, because main calls this for every watcher in each round, whether or not
        // something has come for it.
        const ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) {
            // Having nothing to read is no loss. A result of 0 means that the server closed the
            // connection, and it counts as lost like any other error.
            return got < 0 && errno == EAGAIN;
        }
        input_.append(chunk, static_cast<std::size_t>(got));
        // A zero byte ends a message, and one read can hold several messages or a part of one.
        // From "A", zero, "B", zero, "C" two messages are handled, and "C" stays in the buffer
        // until its end arrives.
        for (std::size_t end; (end = input_.find('\0')) != std::string::npos;) {
            const std::string message = input_.substr(0, end);
            input_.erase(0, end + 1);
            const ServerMessage parsed = ServerMessage::FromText(message);
            const std::string& code = parsed.code();
            const std::string& buddy = parsed.field(1);
            if (code == codes::kBuddyOffline) {
                // Keeps the first time for each buddy; a repeated report does not move it. The
                // same holds for the online times below.
                offlineAt.try_emplace(buddy, UnixNanos());
            } else if (code == codes::kBuddyOnline) {
                onlineAgainAt.try_emplace(buddy, UnixNanos());
            }
        }
        return true;
    }

    ~Watcher() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

  private:
    void Send(std::string message) {
        message.push_back('\0');
        // The size includes the zero byte just added. On a closed connection the flag gives an
        // error instead of a SIGPIPE that would end the process, and the next read finds the loss.
        send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
    }

    // Reads until a message of that code; counts the online buddies of a states message.
    bool AwaitCode(std::string_view wanted) {
        for (;;) {
            // The buffer is searched before the socket is read, since the wanted message may have
            // come with an earlier one; a read at that point could block for good. Messages with
            // other codes are dropped on the way.
            const auto end = input_.find('\0');
            if (end != std::string::npos) {
                const std::string message = input_.substr(0, end);
                input_.erase(0, end + 1);
                const ServerMessage parsed = ServerMessage::FromText(message);
                // A refused log-on ends the wait at once instead of waiting for a room list that
                // will not come.
                if (parsed.code() == codes::kLogOnFailed) {
                    return false;
                }
                if (parsed.code() == wanted) {
                    CountOnline(message);
                    return true;
                }
                continue;
            }
            char chunk[16384];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            input_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Counts in the raw text instead of the parsed fields: each separator followed by YES is one
    // buddy online. The search goes on behind each match, so two buddies with YES and one with NO
    // add 2.
    void CountOnline(std::string_view message) {
        const std::string online = std::string(kBuddyStateSeparator) + "YES";
        for (std::size_t at = 0; (at = message.find(online, at)) != std::string_view::npos;
             at += online.size()) {
            ++onlineAtStart_;
        }
    }

    std::string name_;
    std::vector<std::string> buddies_;
    int fd_ = -1;
    std::string input_;
    int onlineAtStart_ = 0;
};

std::vector<std::string> WatchedNames(const WatchPlan& plan) {
    std::vector<std::string> names;
    for (int user = 0; user < plan.users.clients; ++user) {
        // The plan's own mapping decides which node a user belongs to, so the names match those of
        // the load only if both programs get the same load options.
        if (plan.users.HostOf(user) == plan.watchedHost) {
            names.push_back("u" + std::to_string(user));
        }
    }
    return names;
}

void WriteFigures(const std::filesystem::path& path, const std::string& text) {
    // The text goes to a hidden file in the same folder first, for example .watch.0 for watch.0,
    // and the rename then replaces the old file in one step. A reader finds the old figures or the
    // new ones, never half a line.
    const auto temporary = path.parent_path() / ("." + path.filename().string());
    // The stream is a temporary object, so it is written out and closed at the end of this
    // statement, before the rename.
    std::ofstream(temporary) << text;
    std::filesystem::rename(temporary, path);
}

std::int64_t Latest(const std::unordered_map<std::string, std::int64_t>& times) {
    // Stays 0 while nothing has been recorded.
    std::int64_t latest = 0;
    for (const auto& [name, at] : times) {
        latest = std::max(latest, at);
    }
    return latest;
}

}  // namespace

int main(int argc, char** argv) {
    const auto plan = ReadWatchPlan(argc, argv);
    if (!plan) {
        return 2;
    }
    const std::vector<std::string> names = WatchedNames(*plan);
    std::vector<std::unique_ptr<Watcher>> watchers;
    int onlineAtStart = 0;
    // With 2500 names the blocks start at 0, 1000 and 2000, which makes three watchers with 1000,
    // 1000 and 500 buddies. Without any names there is no watcher, and the figures stay at zero.
    for (std::size_t first = 0; first < names.size(); first += kBuddiesPerWatcher) {
        const auto end = names.begin() + std::min(names.size(), first + kBuddiesPerWatcher);
        const std::size_t index = first / kBuddiesPerWatcher;
        watchers.push_back(std::make_unique<Watcher>(
            "w" + std::to_string(plan->watchedHost) + "x" + std::to_string(index),
            std::vector<std::string>(names.begin() + first, end)));
        // Hands out the addresses in turn: with two of them, watchers 0 and 2 use the first and
        // watcher 1 the second.
        if (!watchers.back()->Start(plan->watchFrom[index % plan->watchFrom.size()])) {
            std::fprintf(stderr, "watcher %zu could not log on\n", index);
            return 1;
        }
        onlineAtStart += watchers.back()->onlineAtStart();
    }

    const std::filesystem::path folder = plan->stageFolder;
    std::unordered_map<std::string, std::int64_t> offlineAt;
    std::unordered_map<std::string, std::int64_t> onlineAgainAt;
    std::vector<pollfd> polled;
    // The descriptors are taken only after all watchers have logged on, as Start creates the
    // sockets.
    for (const auto& watcher : watchers) {
        polled.push_back({watcher->fd(), POLLIN, 0});
    }
    bool connected = true;
    // A folder that has been removed ends the watch just as go-stop does, so the program does not
    // run on after the stage is gone.
    while (connected && std::filesystem::exists(folder) &&
           !std::filesystem::exists(folder / "go-stop")) {
        // Serves only as a wait that ends early when something arrives; which socket is ready is
        // not looked at, and all of them are read below.
        poll(polled.data(), polled.size(), kPollMillis);
        for (std::size_t i = 0; i < watchers.size(); ++i) {
            // The read stands before the && so that it runs for every watcher, even after an
            // earlier one in the same round has lost its connection.
            connected = watchers[i]->ReadAvailable(offlineAt, onlineAgainAt) && connected;
        }
        // Written in each round, also in the one that finds a lost connection, so the last figures
        // include what was read until then.
        WriteFigures(folder / ("watch." + std::to_string(plan->watchedHost)),
                     std::to_string(names.size()) + " " + std::to_string(onlineAtStart) + " " +
                         std::to_string(offlineAt.size()) + " " +
                         std::to_string(onlineAgainAt.size()) + " " +
                         std::to_string(Latest(offlineAt)) + " " +
                         std::to_string(Latest(onlineAgainAt)) + "\n");
    }
    if (!connected) {
        std::fputs("a watcher lost its connection\n", stderr);
    }
    // Ends with 0 after a stop, 1 for a failed log-on or a lost connection and 2 for unusable
    // arguments.
    return connected ? 0 : 1;
}
