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
// A batch that queues more than this (notices to everyone, say) has it written before it goes
// on, so that the output is not all held at once.
constexpr std::size_t kMaxQueuedBeforeWriting = 16 * 1024 * 1024;

// Every connection of a loop reads into its thread's one buffer: what a read completes is
// handed on at once, and the unfinished rest is copied out.
std::array<char, kReadChunk>& ReadBuffer() {
    static thread_local std::array<char, kReadChunk> buffer;
    return buffer;
}

}  // namespace

ConnectionLoop::ConnectionLoop(asio::io_context& loop, HandEvents handEvents,
                               bool handsEventsBeforeWriting)
    : loop_(loop),
      handEvents_(std::move(handEvents)),
      handsEventsBeforeWriting_(handsEventsBeforeWriting),
      writable_(loop,
                [this](void* connection, std::uint32_t) {
                    OnWritable(*static_cast<SocketConnection*>(connection));
                }),
      closeTimer_(loop) {}

ConnectionLoop::~ConnectionLoop() = default;

// The reads come first, with what they need of the other commands (the socket adopted, the
// longer limit after log-on); a loop on a thread of its own hands their messages over before it
// writes, so that the chat state handles them meanwhile.
void ConnectionLoop::Apply(const CommandBatch& batch) {
    for (const LoopCommand& command : batch.items) {
        RunForInput(command);
    }
    if (handsEventsBeforeWriting_ && !events_.empty()) {
        handEvents_(events_);
    }
    for (const LoopCommand& command : batch.items) {
        RunForOutput(batch, command);
    }
}

void ConnectionLoop::RunForInput(const LoopCommand& command) {
    switch (command.kind) {
        case LoopCommand::Kind::kAdopt:
            Adopt(command.connection);
            break;
        case LoopCommand::Kind::kRead:
            Read(*command.connection);
            break;
        case LoopCommand::Kind::kLoggedOn:
            command.connection->framer.SetMaxMessageLength(InputFramer::kMaxMessageLength);
            break;
        default:
            break;
    }
}

void ConnectionLoop::RunForOutput(const CommandBatch& batch, const LoopCommand& command) {
    switch (command.kind) {
        case LoopCommand::Kind::kOutput:
            Queue(*command.connection, batch.BytesOf(command));
            break;
        case LoopCommand::Kind::kOutputToLoggedOn:
            QueueToLoggedOn(batch.BytesOf(command));
            break;
        case LoopCommand::Kind::kOutputToRoom:
            QueueToRoom(command.room, batch.BytesOf(command));
            break;
        case LoopCommand::Kind::kSeat:
            Seat(*command.connection, command.room);
            break;
        case LoopCommand::Kind::kUnseat:
            Unseat(*command.connection, command.room);
            break;
        case LoopCommand::Kind::kLoggedOn:
            LoggedOn(*command.connection);
            break;
        case LoopCommand::Kind::kClose:
            Close(*command.connection);
            break;
        case LoopCommand::Kind::kDrop:
            Finish(*command.connection);
            break;
        case LoopCommand::Kind::kRelease:
            connections_.erase(command.connection);
            break;
        default:
            break;
    }
    if (queuedBytes_ > kMaxQueuedBeforeWriting) {
        WriteQueued();
    }
}

void ConnectionLoop::LoggedOn(SocketConnection& connection) {
    if (connection.finished || connection.loggedOnSlot != SocketConnection::kNotLoggedOn) {
        return;
    }
    connection.loggedOnSlot = loggedOn_.size();
    loggedOn_.push_back(&connection);
}

void ConnectionLoop::Forget(SocketConnection& connection) {
    if (connection.loggedOnSlot == SocketConnection::kNotLoggedOn) {
        return;
    }
    loggedOn_.back()->loggedOnSlot = connection.loggedOnSlot;
    loggedOn_[connection.loggedOnSlot] = loggedOn_.back();
    loggedOn_.pop_back();
    connection.loggedOnSlot = SocketConnection::kNotLoggedOn;
}

// A client that is closing takes no further messages, as for ClientLink::Send.
void ConnectionLoop::QueueToLoggedOn(std::string_view message) {
    for (std::size_t i = 0; i < loggedOn_.size();) {
        SocketConnection& connection = *loggedOn_[i];
        if (!connection.closing) {
            Queue(connection, message);
        }
        // A connection dropped for output it does not read leaves the list.
        if (i < loggedOn_.size() && loggedOn_[i] == &connection) {
            ++i;
        }
    }
}

void ConnectionLoop::QueueToRoom(RoomId room, std::string_view message) {
    const auto seated = rooms_.find(room);
    if (seated == rooms_.end()) {
        return;
    }
    for (SocketConnection* connection : seated->second) {
        if (!connection->closing) {
            Queue(*connection, message);
        }
    }
}

void ConnectionLoop::Seat(SocketConnection& connection, RoomId room) {
    std::vector<SocketConnection*>& seated = rooms_[room];
    connection.roomSlot = seated.size();
    seated.push_back(&connection);
}

void ConnectionLoop::Unseat(SocketConnection& connection, RoomId room) {
    const auto found = rooms_.find(room);
    std::vector<SocketConnection*>& seated = found->second;
    seated.back()->roomSlot = connection.roomSlot;
    seated[connection.roomSlot] = seated.back();
    seated.pop_back();
    if (seated.empty()) {
        rooms_.erase(found);
    }
}

void ConnectionLoop::Adopt(SocketConnection* connection) {
    connections_.emplace(connection, connection);
    if (!writable_.Add(connection->fd, EPOLLOUT, connection)) {
        Finish(*connection);
    }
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
    queuedBytes_ += message.size();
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

void ConnectionLoop::OnWritable(SocketConnection& connection) {
    if (connection.awaitingWritable && !connection.finished) {
        connection.awaitingWritable = false;
        Write(connection);
    }
}

// Reads until the socket holds no more: a read that fills less than the buffer has emptied it.
// The chat state asks again when more arrives.
void ConnectionLoop::Read(SocketConnection& connection) {
    reading_ = &connection;
    auto& buffer = ReadBuffer();
    while (!connection.finished) {
        const ssize_t got = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            if (!connection.closing) {
                connection.framer.Append(
                    std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                    [&](std::string_view message) {
                        AddEvent(LoopEvent::Kind::kMessage, connection, message);
                    });
            }
            if (static_cast<std::size_t>(got) < buffer.size()) {
                break;
            }
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (got == 0 || errno != EINTR) {
            Finish(connection);
        }
    }
    reading_ = nullptr;
    AddEvent(LoopEvent::Kind::kReadDone, connection, {});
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
    queuedBytes_ = 0;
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
    if (connection.closing && !connection.shutDown) {
        ShutDownAfterOutput(connection);
    }
}

// Sends FIN after the last message and reads until the client closes too, so the last
// messages are not lost to a reset; a client that never closes is cut after a grace time.
void ConnectionLoop::ShutDownAfterOutput(SocketConnection& connection) {
    ::shutdown(connection.fd, SHUT_WR);
    connection.shutDown = true;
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
    Forget(connection);
    if (connection.shutDown) {
        std::erase_if(lingering_,
                      [&](const Lingering& entry) { return entry.connection == &connection; });
    }
    ::close(connection.fd);
    connection.fd = -1;
    connection.output.clear();
    connection.output.shrink_to_fit();
    AddEvent(&connection == reading_ ? LoopEvent::Kind::kFinished : LoopEvent::Kind::kCutOff,
             connection, {});
}

void ConnectionLoop::AddEvent(LoopEvent::Kind kind, SocketConnection& connection,
                              std::string_view message) {
    if (events_.empty()) {
        HandEventsSoon();
    }
    events_.items.push_back({kind, &connection.owner, events_.bytes.size(), message.size()});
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
