#include "server/connection_loop.h"

#include <sys/socket.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <cerrno>
#include <system_error>

#include "server/server_log.h"

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
// Output memory above this goes back once everything is written, so an idle connection holds
// little.
constexpr std::size_t kKeptOutputCapacity = 16 * 1024;
constexpr auto kCloseGrace = std::chrono::seconds(3);

// Every connection of a loop reads into its thread's one buffer: what a read completes is
// handed on at once, and the unfinished rest is copied out.
std::array<char, kReadChunk>& ReadBuffer() {
    static thread_local std::array<char, kReadChunk> buffer;
    return buffer;
}

int NewEpollSet() {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_create1");
    }
    return set;
}
}  // namespace

ConnectionLoop::ConnectionLoop(asio::io_context& loop, HandEvents handEvents)
    : loop_(loop),
      handEvents_(std::move(handEvents)),
      readySet_(loop, NewEpollSet()),
      closeTimer_(loop) {
    AwaitReady();
}

ConnectionLoop::~ConnectionLoop() = default;

void ConnectionLoop::Apply(const CommandBatch& batch) {
    for (const LoopCommand& command : batch.commands) {
        Run(batch, command);
    }
    WriteQueued();
}

void ConnectionLoop::Run(const CommandBatch& batch, const LoopCommand& command) {
    SocketConnection& connection = *command.connection;
    switch (command.kind) {
        case LoopCommand::Kind::kAdopt:
            Adopt(command.connection);
            break;
        case LoopCommand::Kind::kOutput:
            Queue(connection, batch.BytesOf(command));
            break;
        case LoopCommand::Kind::kLoggedOn:
            connection.framer.SetMaxMessageLength(InputFramer::kMaxMessageLength);
            break;
        case LoopCommand::Kind::kHoldInput:
        case LoopCommand::Kind::kResumeInput:
            SetInputHeld(connection, command.kind == LoopCommand::Kind::kHoldInput);
            break;
        case LoopCommand::Kind::kClose:
            Close(connection);
            break;
        case LoopCommand::Kind::kRelease:
            connections_.erase(command.connection);
            break;
    }
}

void ConnectionLoop::Adopt(SocketConnection* connection) {
    connections_.emplace(connection, connection);
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.ptr = connection;
    if (epoll_ctl(readySet_.native_handle(), EPOLL_CTL_ADD, connection->fd, &watch) != 0) {
        Finish(*connection);
        return;
    }
    connection->watched = EPOLLIN;
}

void ConnectionLoop::Queue(SocketConnection& connection, std::string_view message) {
    if (connection.finished) {
        return;
    }
    if (connection.unsentBytes() + message.size() > SocketConnection::kMaxQueuedBytes) {
        LogEvent("connection " + std::to_string(connection.id) +
                 " does not read its messages: dropped");
        Finish(connection);
        return;
    }
    if (connection.written > 0) {
        connection.output.erase(0, connection.written);
        connection.written = 0;
    }
    connection.output.append(message);
    if (!connection.dirty && !connection.awaitingWritable) {
        connection.dirty = true;
        queuedTo_.push_back(&connection);
    }
}

void ConnectionLoop::Close(SocketConnection& connection) {
    if (connection.closing || connection.finished) {
        return;
    }
    connection.closing = true;
    if (connection.unsentBytes() == 0) {
        ShutDownAfterOutput(connection);
    }
}

void ConnectionLoop::SetInputHeld(SocketConnection& connection, bool held) {
    if (connection.finished) {
        return;
    }
    connection.inputHeld = held;
    Watch(connection);
}

// The event loop sees the epoll set as readable when a socket in it is ready. A turn takes
// what is ready without waiting; while there was something, the next turn comes right after
// the handlers it woke, otherwise the loop waits for the set again.
void ConnectionLoop::AwaitReady() {
    readySet_.async_wait(asio::posix::stream_descriptor::wait_read,
                         [this](const std::error_code& error) {
                             if (!error) {
                                 Turn();
                             }
                         });
}

void ConnectionLoop::Turn() {
    const int count =
        epoll_wait(readySet_.native_handle(), ready_.data(), kMaxReadyPerTurn, /*timeout=*/0);
    for (int i = 0; i < count; ++i) {
        OnReady(*static_cast<SocketConnection*>(ready_[i].data.ptr), ready_[i].events);
    }
    if (count > 0) {
        asio::post(loop_, [this] { Turn(); });
    } else {
        AwaitReady();
    }
}

void ConnectionLoop::OnReady(SocketConnection& connection, std::uint32_t events) {
    if ((events & EPOLLOUT) && !connection.finished) {
        connection.awaitingWritable = false;
        Write(connection);
    }
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !connection.finished) {
        Read(connection);
    }
}

void ConnectionLoop::Read(SocketConnection& connection) {
    auto& buffer = ReadBuffer();
    const ssize_t got = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
    if (got > 0) {
        if (!connection.closing) {
            connection.framer.Append(
                std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                [&](std::string_view message) {
                    AddEvent(LoopEvent::Kind::kMessage, connection, message);
                });
        }
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    Finish(connection);
}

void ConnectionLoop::WriteQueued() {
    for (std::size_t i = 0; i < queuedTo_.size(); ++i) {
        SocketConnection& connection = *queuedTo_[i];
        connection.dirty = false;
        if (!connection.finished && !connection.awaitingWritable) {
            Write(connection);
        }
    }
    queuedTo_.clear();
}

void ConnectionLoop::Write(SocketConnection& connection) {
    while (connection.unsentBytes() > 0) {
        const ssize_t sent = ::send(connection.fd, connection.output.data() + connection.written,
                                    connection.unsentBytes(), MSG_NOSIGNAL);
        if (sent >= 0) {
            connection.written += static_cast<std::size_t>(sent);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            connection.awaitingWritable = true;
            Watch(connection);
            return;
        }
        Finish(connection);
        return;
    }
    connection.output.clear();
    connection.written = 0;
    if (connection.output.capacity() > kKeptOutputCapacity) {
        connection.output.shrink_to_fit();
    }
    Watch(connection);
    if (connection.closing && !connection.shutDown) {
        ShutDownAfterOutput(connection);
    }
}

// Sends FIN after the last message and reads until the client closes too, so the last
// messages are not lost to a reset; a client that never closes is cut after a grace time.
void ConnectionLoop::ShutDownAfterOutput(SocketConnection& connection) {
    ::shutdown(connection.fd, SHUT_WR);
    connection.shutDown = true;
    Watch(connection);
    lingering_.push_back({Clock::now() + kCloseGrace, &connection});
    if (lingering_.size() == 1) {
        AwaitLingeringDeadline();
    }
}

void ConnectionLoop::AwaitLingeringDeadline() {
    closeTimer_.expires_at(lingering_.front().deadline);
    closeTimer_.async_wait([this](const std::error_code& error) {
        if (!error) {
            CutLingering();
        }
    });
}

void ConnectionLoop::CutLingering() {
    const auto now = Clock::now();
    while (!lingering_.empty() && lingering_.front().deadline <= now) {
        SocketConnection& connection = *lingering_.front().connection;
        lingering_.pop_front();
        Finish(connection);
    }
    if (!lingering_.empty()) {
        AwaitLingeringDeadline();
    }
}

void ConnectionLoop::Finish(SocketConnection& connection) {
    if (connection.finished) {
        return;
    }
    connection.finished = true;
    if (connection.shutDown) {
        std::erase_if(lingering_, [&](const Lingering& entry) {
            return entry.connection == &connection;
        });
    }
    ::close(connection.fd);
    connection.fd = -1;
    connection.output.clear();
    connection.output.shrink_to_fit();
    AddEvent(LoopEvent::Kind::kFinished, connection, {});
}

void ConnectionLoop::Watch(SocketConnection& connection) {
    const std::uint32_t wanted =
        (connection.inputHeld && !connection.shutDown ? 0u : std::uint32_t(EPOLLIN)) |
        (connection.awaitingWritable ? std::uint32_t(EPOLLOUT) : 0u);
    if (wanted == connection.watched || connection.finished) {
        return;
    }
    epoll_event watch{};
    watch.events = wanted;
    watch.data.ptr = &connection;
    epoll_ctl(readySet_.native_handle(), EPOLL_CTL_MOD, connection.fd, &watch);
    connection.watched = wanted;
}

void ConnectionLoop::AddEvent(LoopEvent::Kind kind, SocketConnection& connection,
                              std::string_view message) {
    if (events_.empty()) {
        HandEventsSoon();
    }
    events_.events.push_back({kind, &connection.owner, events_.bytes.size(), message.size()});
    events_.bytes.append(message);
}

// The turn's events go once the handlers already waiting have run, so a turn's reads leave
// as one batch.
void ConnectionLoop::HandEventsSoon() {
    if (handPosted_) {
        return;
    }
    handPosted_ = true;
    asio::post(loop_, [this] {
        handPosted_ = false;
        if (!events_.empty()) {
            handEvents_(events_);
        }
    });
}
