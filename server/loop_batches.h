#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ClientConnection;
class SocketConnection;

// What the chat state asks of one connection loop. Commands run in the order they were given.
struct LoopCommand {
    enum class Kind : std::uint8_t {
        kAdopt,             // serve this new connection
        kRead,              // read what the socket holds: its messages, then kReadDone
        kOutput,            // queue the message at offset/length of the batch's bytes
        kOutputToLoggedOn,  // the same, for every logged-on connection (connection unused)
        kOutputToRoom,      // the same, for every connection seated in the room (unused)
        kSeat,              // the connection sits in the room from now on
        kUnseat,            // and no longer
        kLoggedOn,          // the longer message limit holds from now on
        kClose,             // close once the queued output is written
        kDrop,              // close at once, without writing what is queued
        kRelease,           // the chat state has forgotten the connection: free it
    };
    Kind kind;
    std::uint32_t length = 0;
    SocketConnection* connection;
    std::uint32_t offset = 0;
    std::uint64_t room = 0;
};

// What a connection loop tells the chat state.
struct LoopEvent {
    enum class Kind : std::uint8_t {
        kMessage,   // a message the client sent, at offset/length of the batch's bytes
        kReadDone,  // the end of what one kRead found
        kFinished,  // a read found the socket closed; no further message comes for it
        kCutOff,    // the loop closed the socket (a failed write, output not read, the end
                    // of its grace time) outside any read; no further message comes for it
    };
    Kind kind;
    ClientConnection* connection;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// What one side hands the other in one turn, in order: the commands of the chat state for one
// connection loop (a turn with much output hands them in several batches; a message going to
// several of the loop's connections is in the bytes once), or the events of a loop's turn.
template <typename Item>
struct Batch {
    std::string bytes;  // the messages the items point into
    std::vector<Item> items;

    bool empty() const { return items.empty(); }
    std::string_view BytesOf(const Item& item) const {
        return std::string_view(bytes).substr(item.offset, item.length);
    }
    void clear() {
        bytes.clear();
        items.clear();
    }
};

using CommandBatch = Batch<LoopCommand>;
using EventBatch = Batch<LoopEvent>;
