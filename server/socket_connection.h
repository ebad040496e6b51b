#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/input_framer.h"

class ClientConnection;

// The socket side of one client's connection, served by one connection loop: its input cut
// into messages, its output waiting to be written. Only the loop that adopted it touches it.
class SocketConnection {
  public:
    // A client that lets this much output pile up is not reading; it is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;
    static constexpr std::size_t kNotLoggedOn = static_cast<std::size_t>(-1);

    SocketConnection(int fd, std::uint64_t id, ClientConnection& owner)
        : fd(fd), id(id), owner(owner) {}
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    std::size_t unsentBytes() const { return output.size() - written; }

    int fd;
    std::uint64_t id;         // the client's number in the log
    ClientConnection& owner;  // the chat state's side, named in every event
    InputFramer framer;

    std::string output;       // everything queued and not yet written
    std::size_t written = 0;  // of output, in a write that the socket took only in part

    std::size_t loggedOnSlot = kNotLoggedOn;  // its place among the loop's logged-on ones
    std::size_t roomSlot = 0;  // its place among those seated in its room (a client sits in one)
    bool dirty = false;        // output was queued during the current turn
    bool awaitingWritable = false;
    bool closing = false;   // closes once its output is written
    bool shutDown = false;  // its output is done; it waits for the client to close
    bool finished = false;
};
