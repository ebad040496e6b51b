// The ceiling a chat server's room fan-out can reach on this machine: one thread, epoll, the
// least of tovrin's protocol that the load generator needs (log-on, create or join a room,
// room text) and no checks. Each line is composed once and appended to every member's output;
// every connection's output is written with one call per loop turn.
// Usage: fanout_limit PORT (0 picks a free one); prints "listening on 127.0.0.1:PORT".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/message_codes.h"

namespace {

// One connection's state. input holds bytes that do not yet form a whole message, output what
// waits for the next flush, and dirty is true exactly while the descriptor is listed in dirty_.
struct Peer {
    std::string name;
    std::string room;
    std::string input;
    std::string output;
    bool dirty = false;
};

class FanOut {
  public:
    explicit FanOut(int listener) : listener_(listener), epoll_(epoll_create1(0)) {
        Watch(listener_);
    }

    // Never returns. Flushing only after all events of a turn lets the lines from many senders
    // gather in each member's output and leave together.
    void Run() {
        std::vector<epoll_event> events(1024);
        for (;;) {
            const int count =
                epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), -1);
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                fd == listener_ ? AcceptAll() : ReadAll(fd);
            }
            FlushDirty();
        }
    }

  private:
    void Watch(int fd) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &watch);
    }

    void AcceptAll() {
        for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
            // Turns off Nagle's algorithm, which could hold back small writes and would add to the
            // measured latency.
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            peers_[fd];
            Watch(fd);
        }
    }

    // Reads until the socket is empty, then handles each message that ends in a zero byte. After
    // "ab", a zero byte and "cd", it handles "ab" and keeps "cd" for the next read.
    void ReadAll(int fd) {
        Peer& peer = peers_[fd];
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got > 0) {
                peer.input.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0 || errno != EAGAIN) {
                Drop(fd);
                // Must leave at once: Drop erased the entry that peer refers to.
                return;
            }
            break;
        }
        std::size_t start = 0;
        for (std::size_t end; (end = peer.input.find('\0', start)) != std::string::npos;
             start = end + 1) {
            Handle(fd, peer, std::string_view(peer.input).substr(start, end - start));
        }
        // Erased once, after the loop, because the messages handed to Handle are views into this
        // buffer.
        peer.input.erase(0, start);
    }

    void Handle(int fd, Peer& peer, std::string_view message) {
        const auto separator = message.find(kFieldSeparator);
        const std::string_view code = message.substr(0, separator);
        // The 4 has to match the length of kFieldSeparator. A message without a separator is all
        // code, and its rest is empty.
        const std::string_view rest =
            separator == std::string_view::npos ? "" : message.substr(separator + 4);
        if (code == codes::kLogOn) {
            // Keeps what stands before the first colon, so "ann:1" logs on as "ann"; without a
            // colon the whole rest is the name.
            peer.name = rest.substr(0, rest.find(':'));
            Queue(fd, peer, std::string(codes::kRoomList));
        } else if (code == codes::kCreateRoom || code == codes::kJoinRoom) {
            // Creating and joining are the same here, as operator[] makes the room on first use.
            peer.room = rest;
            rooms_[peer.room].push_back(fd);
            Queue(fd, peer, std::string(codes::kRoomJoined));
        } else if (code == codes::kRoomText) {
            const std::string line = std::string(codes::kRoomTextLine) +
                                     std::string(kFieldSeparator) + peer.name +
                                     std::string(kFieldSeparator) + std::string(rest);
            // The recipients come from the room noted when the sender joined, not from the
            // message. The sender is among them and gets its own line back.
            for (const int member : rooms_[peer.room]) {
                Queue(member, peers_[member], line);
            }
        }
    }

    // Only stores the message and its closing zero byte; FlushDirty sends it. The flag keeps a
    // descriptor from entering dirty_ twice, however many messages it gets in a turn.
    void Queue(int fd, Peer& peer, const std::string& message) {
        peer.output += message;
        peer.output.push_back('\0');
        if (!peer.dirty) {
            peer.dirty = true;
            dirty_.push_back(fd);
        }
    }

    // Blocks on a full socket: the limit is measured with clients that keep reading.
    void FlushDirty() {
        for (const int fd : dirty_) {
            Peer& peer = peers_[fd];
            std::size_t sent = 0;
            while (sent < peer.output.size()) {
                const ssize_t wrote =
                    send(fd, peer.output.data() + sent, peer.output.size() - sent, MSG_NOSIGNAL);
                // A full socket leaves sent unchanged and the loop tries again; any other error
                // gives up the rest of this output. Closing the connection is left to ReadAll.
                if (wrote < 0 && errno != EAGAIN) {
                    break;
                }
                sent += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
            }
            peer.output.clear();
            peer.dirty = false;
        }
        dirty_.clear();
    }

    // Removes every trace of the descriptor, since the system may give its number to the next
    // client. An entry left in a room or in dirty_ would make peers_[fd] create an empty peer. The
    // room is cleaned first because its name lives in the peer.
    void Drop(int fd) {
        close(fd);
        Peer& peer = peers_[fd];
        std::erase(rooms_[peer.room], fd);
        peers_.erase(fd);
        std::erase(dirty_, fd);
    }

    int listener_;
    int epoll_;
    std::unordered_map<int, Peer> peers_;
    std::unordered_map<std::string, std::vector<int>> rooms_;
    std::vector<int> dirty_;
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(argc > 1 ? std::stoi(argv[1]) : 0));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // With port 0 the system picks the port at bind(), so getsockname() reads the address back for
    // the message below.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 4096) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("fanout_limit");
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", ntohs(address.sin_port));
    // Run() never returns and output to a pipe is buffered, so without the flush a waiting script
    // would not see the port.
    std::fflush(stdout);
    FanOut(listener).Run();
}
