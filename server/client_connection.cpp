#include "server/client_connection.h"

#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <vector>

#include "server/server_log.h"

namespace {
constexpr auto kCloseGrace = std::chrono::seconds(3);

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

void ClientConnection::Send(std::string_view message) {
    if (closing_ || done_) {
        return;
    }
    if (queuedBytes_ + message.size() + 1 > kMaxQueuedBytes) {
        LogEvent("connection " + std::to_string(id_) + " does not read its messages: dropped");
        Drop();
        return;
    }
    std::string framed(message);
    framed.push_back('\0');
    queuedBytes_ += framed.size();
    queued_.push_back(std::move(framed));
    if (writing_.empty()) {
        WriteQueued();
    }
}

void ClientConnection::Close() {
    if (closing_ || done_) {
        return;
    }
    closing_ = true;
    if (writing_.empty()) {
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
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const std::error_code& error, std::size_t size) {
            self->OnRead(error, size);
        });
}

void ClientConnection::OnRead(const std::error_code& error, std::size_t size) {
    reading_ = false;
    if (error) {
        Finish();
        return;
    }
    if (!closing_) {
        framer_.Append(std::string_view(readBuffer_.data(), size));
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

void ClientConnection::WriteQueued() {
    if (done_) {
        return;
    }
    writing_ = std::move(queued_);
    queued_.clear();
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(writing_.size());
    for (const auto& message : writing_) {
        buffers.push_back(asio::buffer(message));
    }
    asio::async_write(socket_, buffers,
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                          self->OnWritten(error);
                      });
}

void ClientConnection::OnWritten(const std::error_code& error) {
    for (const auto& message : writing_) {
        queuedBytes_ -= message.size();
    }
    writing_.clear();
    if (error) {
        Finish();
        return;
    }
    if (!queued_.empty()) {
        WriteQueued();
    } else if (closing_) {
        ShutDownAfterOutput();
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
