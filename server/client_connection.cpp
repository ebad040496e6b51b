#include "server/client_connection.h"

#include <array>
#include <asio/post.hpp>
#include <chrono>
#include <span>

#include "server/server_log.h"

namespace {
constexpr auto kCloseGrace = std::chrono::seconds(3);
constexpr std::size_t kReadChunk = 64 * 1024;

// Every connection reads into this one buffer: the loop runs on one thread and the framer
// copies out what it keeps.
std::array<char, kReadChunk>& SharedReadBuffer() {
    static thread_local std::array<char, kReadChunk> buffer;
    return buffer;
}

std::string AddressOf(const asio::ip::tcp::socket& socket) {
    std::error_code error;
    auto address = socket.remote_endpoint(error).address();
    if (error) {
        return "";
    }
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address.to_string();
}
}  // namespace

ClientConnection::ClientConnection(asio::ip::tcp::socket socket, ChatService& service,
                                   std::chrono::seconds logOnTimeout,
                                   std::function<void(ClientConnection*)> finished)
    : socket_(std::move(socket)),
      closeTimer_(socket_.get_executor()),
      logOnTimer_(socket_.get_executor()),
      logOnTimeout_(logOnTimeout),
      service_(service),
      finished_(std::move(finished)),
      peerAddress_(AddressOf(socket_)) {}

void ClientConnection::Start() {
    std::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);
    id_ = service_.Connect(*this);
    logOnTimer_.expires_after(logOnTimeout_);
    logOnTimer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        self->CloseUnlessLoggedOn(error);
    });
    ReadMore();
}

void ClientConnection::CloseUnlessLoggedOn(const std::error_code& error) {
    if (error || loggedOn_ || closing_ || done_) {
        return;
    }
    LogEvent("connection " + std::to_string(id_) + " did not log on in time: closed");
    Close();
}

void ClientConnection::LoggedOn() {
    loggedOn_ = true;
    logOnTimer_.cancel();
    framer_.SetMaxMessageLength(kMaxMessageLength);
}

void ClientConnection::Send(SharedMessage message) {
    if (closing_ || done_) {
        return;
    }
    if (queuedBytes_ + message->size() > kMaxQueuedBytes) {
        LogEvent("connection " + std::to_string(id_) + " does not read its messages: dropped");
        Drop();
        return;
    }
    queuedBytes_ += message->size();
    queued_.push_back(std::move(message));
    ScheduleFlush();
}

void ClientConnection::Close() {
    if (closing_ || done_) {
        return;
    }
    closing_ = true;
    if (queued_.empty()) {
        ShutDownAfterOutput();
    }
}

void ClientConnection::ResumeInput() {
    if (--pauses_ > 0) {
        return;
    }
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->DeliverMessages(); });
}

void ClientConnection::ReadMore() {
    if (reading_ || done_) {
        return;
    }
    reading_ = true;
    socket_.async_wait(
        asio::socket_base::wait_read,
        [self = shared_from_this()](const std::error_code& error) { self->OnReadable(error); });
}

void ClientConnection::OnReadable(const std::error_code& error) {
    reading_ = false;
    if (error) {
        Finish();
        return;
    }
    std::error_code readError;
    const std::size_t size = socket_.read_some(asio::buffer(SharedReadBuffer()), readError);
    if (readError == asio::error::would_block) {
        ReadMore();
        return;
    }
    if (readError) {
        Finish();
        return;
    }
    if (!closing_) {
        framer_.Append(std::string_view(SharedReadBuffer().data(), size));
    }
    DeliverMessages();
}

void ClientConnection::DeliverMessages() {
    std::string message;
    while (pauses_ == 0 && !closing_ && !done_ && framer_.Next(message)) {
        service_.Handle(id_, message);
    }
    if (pauses_ == 0 || closing_) {
        ReadMore();
    }
}

// Everything sent to this connection until the current loop turn ends leaves in one write.
void ClientConnection::ScheduleFlush() {
    if (flushPosted_ || awaitingWritable_) {
        return;
    }
    flushPosted_ = true;
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->flushPosted_ = false;
        self->Flush();
    });
}

void ClientConnection::Flush() {
    if (!socket_.is_open()) {
        return;
    }
    while (!done_ && !queued_.empty()) {
        std::array<asio::const_buffer, kMaxGatheredMessages> buffers;
        std::size_t count = 0;
        for (auto message = queued_.begin(); message != queued_.end() && count < buffers.size();
             ++message) {
            buffers[count++] = asio::buffer(**message);
        }
        buffers[0] += frontWritten_;
        std::error_code error;
        const std::size_t written = socket_.write_some(std::span(buffers.data(), count), error);
        if (error == asio::error::would_block) {
            AwaitWritable();
            return;
        }
        if (error) {
            Finish();
            return;
        }
        Consume(written);
    }
    if (closing_ && !done_) {
        ShutDownAfterOutput();
    }
}

void ClientConnection::AwaitWritable() {
    awaitingWritable_ = true;
    socket_.async_wait(asio::socket_base::wait_write,
                       [self = shared_from_this()](const std::error_code& error) {
                           self->awaitingWritable_ = false;
                           if (error) {
                               self->Finish();
                           } else {
                               self->Flush();
                           }
                       });
}

// Drops the messages the socket took whole; a message taken in part stays, with its offset.
void ClientConnection::Consume(std::size_t written) {
    while (written > 0) {
        const std::size_t rest = queued_.front()->size() - frontWritten_;
        if (written < rest) {
            frontWritten_ += written;
            return;
        }
        written -= rest;
        queuedBytes_ -= queued_.front()->size();
        queued_.pop_front();
        frontWritten_ = 0;
    }
}

// Sends FIN after the last message and reads until the client closes too, so the last
// messages are not lost to a reset; a client that never closes is cut after a grace time.
void ClientConnection::ShutDownAfterOutput() {
    std::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    closeTimer_.expires_after(kCloseGrace);
    closeTimer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error) {
            self->Finish();
        }
    });
    ReadMore();
}

void ClientConnection::Drop() {
    closing_ = true;
    queued_.clear();
    queuedBytes_ = 0;
    frontWritten_ = 0;
    std::error_code ignored;
    socket_.close(ignored);
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Finish(); });
}

void ClientConnection::Finish() {
    if (done_) {
        return;
    }
    done_ = true;
    closeTimer_.cancel();
    logOnTimer_.cancel();
    framer_.Reset();
    std::error_code ignored;
    socket_.close(ignored);
    service_.Disconnect(id_);
    finished_(this);
}
