// Store figures for tovrin: N users sign up (a window of them at once, each on a connection of
// its own), then N connections are opened and all of them log on, a window at a time (the
// server keeps at most 256 password checks waiting and refuses more unchecked). Prints
// sign-ups per second, log-ons per second and the log-on latency (from sending LogOn to the
// room list). Stops by itself.
//   store_load --port PORT [--users N] [--window W] [--timeout SECONDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kSeparator = "#@&#";

// The window bounds the connections being opened as well as the requests waiting for an answer.
struct Settings {
    int port = 0;
    int users = 10000;
    int window = 256;
    int timeoutSeconds = 300;
};

struct Client {
    int fd = -1;
    bool connected = false;
    bool done = false;
    std::string pending;  // bytes read that do not end a message yet
    Clock::time_point sentAt;
    double latencyMs = 0;
    std::string answer;
};

// Each user comes from a loopback address of its own, so that the server's limits per
// address do not count the whole load as one peer.
sockaddr_in SourceAddressOf(int user) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr =
        htonl((127u << 24) | (3u << 16) | (static_cast<unsigned>(user / 250) << 8) |
              static_cast<unsigned>(user % 250 + 1));
    return address;
}

// Sign-up and log-on both build their text here, so the second phase logs on to the very accounts
// the first one created.
std::string Credentials(int user) {
    return "user" + std::to_string(user) + ":pw";
}

// The server's answer ends the request: "390"/"391" for a sign-up, "001..." or "1006"/"1007"
// for a log-on.
bool IsFinal(std::string_view message) {
    return message == "390" || message == "391" || message == "1006" || message == "1007" ||
           message.starts_with("001");
}

// One slot per user, all driven by a single epoll. The caller opens the first window of
// connections and calls Wait, whose callbacks start the next user's work as another's ends, which
// keeps the number in progress steady. The vector of clients gets its full size in the constructor
// and does not grow, so a Client& stays valid while a callback opens another slot. The deadline
// runs from construction and is shared by successive calls of Wait.
class Load {
  public:
    explicit Load(const Settings& settings)
        : settings_(settings), epoll_(epoll_create1(0)), clients_(settings.users) {
        deadline_ = Clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    }
    ~Load() { close(epoll_); }

    // Opens the connection of user i; false when that fails.
    bool Open(int i) {
        Client& client = clients_[i];
        // Clears the flags, the answer and any leftover bytes, so that the slot starts afresh.
        client = Client{};
        client.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const sockaddr_in source = SourceAddressOf(i);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(settings_.port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A non-blocking connect normally reports EINPROGRESS and completes later; EPOLLOUT then
        // tells Wait about it.
        if (bind(client.fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
            (connect(client.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 &&
             errno != EINPROGRESS)) {
            std::perror("connect");
            return false;
        }
        // The event carries the slot's index rather than the descriptor, so Wait gets from an
        // event straight to its client.
        epoll_event event{EPOLLIN | EPOLLOUT, {.u32 = static_cast<std::uint32_t>(i)}};
        epoll_ctl(epoll_, EPOLL_CTL_ADD, client.fd, &event);
        return true;
    }

    void Send(int i, const std::string& message) {
        Client& client = clients_[i];
        const std::string bytes = message + '\0';
        // Taken before the write, so the latency includes the time spent in the call itself.
        client.sentAt = Clock::now();
        if (write(client.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::perror("write");
        }
    }

    void Close(int i) {
        close(clients_[i].fd);
        clients_[i].fd = -1;
    }

    // Runs until every one of the users has its connection (when connecting) or its answer.
    // onConnected(i) runs once per connection, onDone(i) once per answer.
    template <typename Connected, typename Done>
    bool Wait(int count, Connected onConnected, Done onDone) {
        // Each callback returns how much to take off this count. That lets one loop serve both
        // uses: a callback returning 0 leaves its kind of event uncounted, one returning 1 counts
        // it.
        int remaining = count;
        epoll_event events[256];
        while (remaining > 0) {
            if (Clock::now() > deadline_) {
                std::fprintf(stderr, "timed out with %d waiting\n", remaining);
                return false;
            }
            // The limit of 100 ms brings the loop back to the deadline check even when no socket
            // has anything to report.
            const int ready = epoll_wait(epoll_, events, 256, 100);
            for (int e = 0; e < ready; ++e) {
                const int i = static_cast<int>(events[e].data.u32);
                Client& client = clients_[i];
                if (!client.connected && (events[e].events & EPOLLOUT)) {
                    client.connected = true;
                    // A connected socket with room in its send buffer is writable all the time, so
                    // keeping EPOLLOUT would wake the loop on every turn.
                    epoll_event event{EPOLLIN, {.u32 = static_cast<std::uint32_t>(i)}};
                    epoll_ctl(epoll_, EPOLL_CTL_MOD, client.fd, &event);
                    remaining -= onConnected(i);
                }
                // Tested separately from the connect above, since one event can report both. One
                // read is enough per event: epoll is level-triggered here and reports the socket
                // again while bytes remain.
                if ((events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && Read(i)) {
                    remaining -= onDone(i);
                }
            }
        }
        return true;
    }

    Client& client(int i) { return clients_[i]; }

  private:
    // True when the answer has just come.
    bool Read(int i) {
        Client& client = clients_[i];
        char buffer[4096];
        const ssize_t got = read(client.fd, buffer, sizeof buffer);
        if (got <= 0) {
            // A server that hangs up first also ends the wait for this user. "<closed>" equals
            // neither "390" nor "001", so the user is not counted as accepted or admitted.
            if (got == 0 && !client.done) {
                client.done = true;
                client.answer = "<closed>";
                return true;
            }
            return false;
        }
        // TCP keeps no message borders: a message may come in pieces, or several in one read. If
        // "39" comes first and "0" with its zero byte later, the loop finds "390" on the second
        // read.
        client.pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = client.pending.find('\0'); end != std::string::npos;
             end = client.pending.find('\0')) {
            const std::string message = client.pending.substr(0, end);
            client.pending.erase(0, end + 1);
            // Messages that are not final are dropped and the search goes on; done makes sure that
            // a user is counted once, whatever follows its answer.
            if (!client.done && IsFinal(message)) {
                client.done = true;
                // Keeps just the code: a room list starting with "001" and the separator is stored
                // as "001", so CountAnswers can compare for equality.
                client.answer = message.substr(0, message.find(kSeparator));
                client.latencyMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - client.sentAt).count();
                return true;
            }
        }
        return false;
    }

    Settings settings_;
    int epoll_;
    std::vector<Client> clients_;
    Clock::time_point deadline_;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int CountAnswers(Load& load, int users, std::string_view answer) {
    int count = 0;
    for (int i = 0; i < users; ++i) {
        count += load.client(i).answer == answer;
    }
    return count;
}

// Each user connects, sends its sign-up once connected, and is closed when answered. The time
// therefore includes connecting. With 10,000 users and a window of 256, users 0 to 255 start at
// once and each answer starts one more.
bool SignUpAll(Load& load, const Settings& settings) {
    int opened = 0;
    const auto start = Clock::now();
    for (; opened < std::min(settings.window, settings.users); ++opened) {
        load.Open(opened);
    }
    const bool complete = load.Wait(
        settings.users,
        [&](int i) {
            load.Send(i, "1002" + std::string(kSeparator) + Credentials(i) +
                             std::string(kSeparator) + "x@example.org");
            // Being connected does not complete a user here; its answer does.
            return 0;
        },
        [&](int i) {
            // Closed before the next one opens, so the connections never exceed the window.
            load.Close(i);
            if (opened < settings.users) {
                load.Open(opened++);
            }
            return 1;
        });
    const double seconds = SecondsSince(start);
    std::printf("sign-ups: %d in %.2f s (%.0f/s), %d accepted\n", settings.users, seconds,
                settings.users / seconds, CountAnswers(load, settings.users, "390"));
    return complete;
}

// Two waits in a row on the same connections: the first ends when all are connected, the second
// when all are answered. The clock starts between them, so connecting is left out of the rate.
bool LogOnAll(Load& load, const Settings& settings) {
    int opened = 0;
    for (; opened < std::min(settings.window, settings.users); ++opened) {
        load.Open(opened);
    }
    if (!load.Wait(
            settings.users,
            [&](int) {
                // Each finished connect starts another, but nothing is closed, so in the end all
                // users are connected together.
                if (opened < settings.users) {
                    load.Open(opened++);
                }
                return 1;
            },
            [](int) { return 0; })) {
        return false;
    }
    const auto logOn = [&](int i) { load.Send(i, "1" + std::string(kSeparator) + Credentials(i)); };
    const auto start = Clock::now();
    int sent = 0;
    for (; sent < std::min(settings.window, settings.users); ++sent) {
        logOn(sent);
    }
    // The slots are already marked connected, so the first callback has nothing to do; each answer
    // sends the next log-on.
    const bool complete = load.Wait(
        settings.users, [](int) { return 0; },
        [&](int) {
            if (sent < settings.users) {
                logOn(sent++);
            }
            return 1;
        });
    const double seconds = SecondsSince(start);
    std::vector<double> latencies;
    for (int i = 0; i < settings.users; ++i) {
        latencies.push_back(load.client(i).latencyMs);
    }
    std::sort(latencies.begin(), latencies.end());
    // Picks from the sorted list without interpolating: with 10,000 entries, 0.99 * 9,999 is
    // 9,899.01, so entry 9,899 is taken, and 1.0 gives the last. The list is not empty, as
    // ReadSettings demands at least one user.
    const auto at = [&](double fraction) {
        return latencies[static_cast<std::size_t>(fraction * (latencies.size() - 1))];
    };
    std::printf(
        "log-ons: %d connected, %d at once, in %.2f s (%.0f/s), %d admitted; latency p50 %.1f "
        "ms, p99 %.1f ms, max %.1f ms\n",
        settings.users, settings.window, seconds, settings.users / seconds,
        CountAnswers(load, settings.users, "001"), at(0.5), at(0.99), at(1.0));
    return complete;
}

bool ReadSettings(int argc, char** argv, Settings& settings) {
    // Options come in pairs, so a last name without a value is ignored. atoi turns text that is no
    // number into 0, which the final check rejects for the port, the users and the window.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--port") {
            settings.port = value;
        } else if (name == "--users") {
            settings.users = value;
        } else if (name == "--window") {
            settings.window = value;
        } else if (name == "--timeout") {
            settings.timeoutSeconds = value;
        } else {
            return false;
        }
    }
    return settings.port > 0 && settings.users > 0 && settings.window > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ReadSettings(argc, argv, settings)) {
        std::fputs("usage: store_load --port PORT [--users N] [--window W] [--timeout S]\n",
                   stderr);
        return 2;
    }
    // The log-on phase holds a descriptor for every user at once, so the soft limit is raised to
    // the hard one.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    Load signUps(settings);
    if (!SignUpAll(signUps, settings)) {
        return 1;
    }
    // A Load of its own gives the log-ons a fresh set of slots and a new deadline.
    Load logOns(settings);
    return LogOnAll(logOns, settings) ? 0 : 1;
}
