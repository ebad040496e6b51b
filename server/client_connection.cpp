/*
 * Passes messages between the chat service and a socket run by a connection loop, and decides when
 * input flows. Start registers with the service, makes the socket and arms the log-on timer; it
 * needs a shared_ptr to own the object already. Input goes from OnReadable to the loop's read and
 * returns through Receive, to the service or into held_. Close and Drop set closing_, which stops
 * messages both ways, and Finished sets done_ and lets the socket go.
 */
#include "server/client_connection.h"

#include <unistd.h>

#include <asio/post.hpp>
#include <utility>

#include "server/server_log.h"

ClientConnection::ClientConnection(asio::io_context& stateLoop, int fd, std::string peerAddress,
                                   ConnectionLoops& loops, std::size_t loop, ChatService& service,
                                   std::chrono::seconds logOnTimeout,
                                   std::function<void(ClientConnection*)> finished)
    : loops_(loops),
      loop_(loop),
      channel_(loops.channel(loop)),
      service_(service),
      finished_(std::move(finished)),
      peerAddress_(std::move(peerAddress)),
      fd_(fd),
      logOnTimer_(stateLoop),
      logOnTimeout_(logOnTimeout) {}

ClientConnection::~ClientConnection() {
    // Without a Start no socket object took over the descriptor, so it is closed here.
    if (!socket_) {
        ::close(fd_);
    }
}

void ClientConnection::Start() {
    id_ = service_.Connect(*this);
    socket_ = new SocketConnection(fd_, id_, *this);
    channel_.Adopt(socket_);
    if (!loops_.WatchInput(fd_, *this)) {
        Close();
    }
    logOnTimer_.expires_after(logOnTimeout_);
    logOnTimer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        self->CloseUnlessLoggedOn(error);
    });
}

void ClientConnection::CloseUnlessLoggedOn(const std::error_code& error) {
    // Cancelling cannot recall a wait that has already expired, so the flags are tested as well as
    // the error.
    if (error || loggedOn_ || closing_ || done_) {
        return;
    }
    LogEvent("connection " + std::to_string(id_) + " did not log on in time: closed");
    Close();
}

void ClientConnection::LoggedOn() {
    loggedOn_ = true;
    logOnTimer_.cancel();
    if (!done_) {
        channel_.LoggedOn(socket_);
    }
}

void ClientConnection::Send(const SharedMessage& message) {
    if (closing_ || done_) {
        return;
    }
    channel_.Output(socket_, message);
}

// A closing connection stays seated; its loop gives it no further messages, as Send does.
bool ClientConnection::EnterFanOut(RoomId room) {
    if (done_) {
        return false;
    }
    loops_.Seat(loop_, socket_, room);
    return true;
}

void ClientConnection::LeaveFanOut(RoomId room) {
    loops_.Unseat(loop_, socket_, room);
}

void ClientConnection::Close() {
    if (closing_ || done_) {
        return;
    }
    closing_ = true;
    channel_.Close(socket_);
    // A closing connection reads (and discards) until the client closes too, paused or not.
    if (std::exchange(unread_, false)) {
        loops_.Read(loop_, socket_);
    }
}

void ClientConnection::Drop() {
    // Unlike Close, this still acts on a connection that is already closing.
    if (done_) {
        return;
    }
    closing_ = true;
    channel_.Drop(socket_);
}

void ClientConnection::PauseInput() {
    ++pauses_;
}

void ClientConnection::ResumeInput() {
    if (--pauses_ > 0) {
        return;
    }
    // Posted, so that held messages are not handled inside the call that resumes. After two pauses
    // the first resume leaves 1 and returns; the second gets here.
    asio::post(logOnTimer_.get_executor(), [self = shared_from_this()] { self->DeliverHeld(); });
}

void ClientConnection::OnReadable() {
    if (done_) {
        return;
    }
    if (pauses_ > 0 && !closing_) {
        unread_ = true;
        return;
    }
    loops_.Read(loop_, socket_);
}

void ClientConnection::Receive(std::string_view message) {
    if (closing_ || done_) {
        return;
    }
    // Even when no longer paused, a new message queues behind those still held, which keeps the
    // order.
    if (pauses_ > 0 || heldNext_ < held_.size()) {
        held_.emplace_back(message);
        return;
    }
    service_.Handle(id_, message);
}

void ClientConnection::DeliverHeld() {
    // Tested again each round, as handling a message may pause or close the connection. If the
    // first of three pauses it, heldNext_ stays at 1 and the next resume goes on with the second.
    while (pauses_ == 0 && !closing_ && !done_ && heldNext_ < held_.size()) {
        const std::string message = std::move(held_[heldNext_++]);
        service_.Handle(id_, message);
    }
    if (heldNext_ == held_.size()) {
        held_.clear();
        held_.shrink_to_fit();
        heldNext_ = 0;
    }
    if (pauses_ == 0 && unread_ && !done_) {
        unread_ = false;
        loops_.Read(loop_, socket_);
    }
}

void ClientConnection::Finished() {
    // Set first, so that nothing sent during Disconnect goes to the closed socket.
    done_ = true;
    logOnTimer_.cancel();
    held_.clear();
    service_.Disconnect(id_);
    // Released only after Disconnect, which may still unseat the socket through LeaveFanOut.
    channel_.Release(socket_);
    // Must stay last: the listener erases its shared_ptr here, which may destroy this object.
    finished_(this);
}
