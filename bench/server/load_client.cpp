/*
 * Drives one chat user over a socket through asio callbacks. LogOn connects, sends the log-on and
 * starts a read loop that ReadMore keeps going; Handle turns each framed reply into the next
 * action or runs the Step the caller left for it. Outgoing messages pass through Send, which
 * queues them for WriteNext. The callbacks hold a bare this, so a client must outlive its pending
 * operations.
 */
#include "load_client.h"

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/server_message.h"

namespace {
// The step is emptied before it runs, so a repeated reply does not run it again, and the step
// itself may store a new one in the same place.
void RunOnce(LoadClient::Step& step) {
    if (step) {
        std::exchange(step, nullptr)();
    }
}
}  // namespace

LoadClient::LoadClient(asio::io_context& loop, asio::ip::tcp::endpoint server, std::string name,
                       LoadStats& stats)
    : socket_(loop), server_(server), name_(std::move(name)), stats_(stats) {}

void LoadClient::LogOn(Step loggedOn) {
    loggedOn_ = std::move(loggedOn);
    socket_.async_connect(server_, [this](const std::error_code& error) {
        if (error) {
            ++stats_.failures;
            return;
        }
        socket_.set_option(asio::ip::tcp::no_delay(true));
        Send(ComposeLogOn(name_ + ":load-password"));
        ReadMore();
    });
}

void LoadClient::CreateRoom(const std::string& room, Step seated) {
    seated_ = std::move(seated);
    Send(ComposeCreateRoom(room));
}

void LoadClient::Join(const std::string& room, Step seated) {
    seated_ = std::move(seated);
    Send(ComposeJoinRoom(room));
}

void LoadClient::Talk(int lines, Step done) {
    talked_ = std::move(done);
    linesLeft_ = lines;
    SayNextLine();
}

void LoadClient::SayNextLine() {
    if (linesLeft_-- == 0) {
        RunOnce(talked_);
        return;
    }
    Send(ComposeRoomText("line " + std::to_string(linesLeft_) + " from " + name_));
}

void LoadClient::Send(std::string message) {
    message.push_back('\0');
    outbox_.push_back(std::move(message));
    // A size of one means no write was under way. Otherwise the running write's handler takes this
    // message later, since overlapping async_write calls on one socket could mix their bytes.
    if (outbox_.size() == 1) {
        WriteNext();
    }
}

void LoadClient::WriteNext() {
    asio::async_write(socket_, asio::buffer(outbox_.front()),
                      [this](const std::error_code& error, std::size_t) {
                          if (error) {
                              ++stats_.failures;
                              return;
                          }
                          // The buffer points into the front string, so it is removed only once
                          // the write is complete.
                          outbox_.pop_front();
                          if (!outbox_.empty()) {
                              WriteNext();
                          }
                      });
}

void LoadClient::ReadMore() {
    socket_.async_read_some(asio::buffer(readBuffer_),
                            [this](const std::error_code& error, std::size_t size) {
                                if (error) {
                                    return;
                                }
                                framer_.Append(std::string_view(readBuffer_.data(), size));
                                for (std::string message; framer_.Next(message);) {
                                    Handle(message);
                                }
                                ReadMore();
                            });
}

void LoadClient::Handle(const std::string& text) {
    const auto message = ServerMessage::FromText(text);
    const std::string& code = message.code();
    if (code == codes::kRoomList) {
        RunOnce(loggedOn_);
    } else if (code == codes::kRoomJoined) {
        RunOnce(seated_);
    } else if (code == codes::kJoinRequest) {
        Send(ComposeJoinAnswer(true, message.field(1)));
    } else if (code == codes::kRoomTextLine) {
        ++stats_.linesDelivered;
        // Only an own line that comes back during a Talk moves it on; talked_ is empty once the
        // talk is over.
        if (message.field(1) == name_ && talked_) {
            SayNextLine();
        }
        stats_.lineDelivered();
    } else if (code == codes::kLogOnFailed || code == codes::kJoinRejected) {
        ++stats_.failures;
    }
}
