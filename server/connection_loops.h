#pragma once

#include <asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/broadcast.h"
#include "server/epoll_set.h"
#include "server/input_order.h"
#include "server/loop_channel.h"
#include "server/room_fan_out.h"

class ClientConnection;

// The connection loops and the chat state's ways to them. The chat state watches every socket
// for input in one epoll set of its own and asks the socket's loop to read it, so the order in
// which sockets became readable is the order in which their messages are handled, however
// many loops read them. With one thread, the one loop runs on the chat state's event loop and
// the hand-offs are calls. With more, each loop has a thread and an event loop of its own
// beside the chat state's, and the batches of each turn go through a mailbox each way.
class ConnectionLoops : public Broadcast, public RoomFanOut {
  public:
    ConnectionLoops(asio::io_context& stateLoop, std::size_t threads);
    // Stops the loops' threads; the connections still open are closed.
    ~ConnectionLoops() override;
    ConnectionLoops(const ConnectionLoops&) = delete;
    ConnectionLoops& operator=(const ConnectionLoops&) = delete;

    // The loop that serves the next connection, in turn.
    std::size_t NextLoop();
    LoopChannel& channel(std::size_t loop);
    // Calls connection.OnReadable() each time more input has arrived on the socket.
    bool WatchInput(int fd, ClientConnection& connection);
    // Asks the loop to read the socket; its messages are handled in their turn.
    void Read(std::size_t loop, SocketConnection* socket);

    // Every loop queues the message once for each of its logged-on connections.
    void ToAllLoggedOn(const SharedMessage& message) override;

    // The connection's loop seats it in the room, or no longer.
    void Seat(std::size_t loop, SocketConnection* socket, RoomId room);
    void Unseat(std::size_t loop, SocketConnection* socket, RoomId room);
    // Each loop that has connections seated in the room queues the message for them.
    void ToRoom(RoomId room, const SharedMessage& message) override;

    // The threads of their own, or 0 when the loop runs on the chat state's.
    std::size_t threadCount() const;

  private:
    struct Lane;

    InputOrder order_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    // For each room with seated connections, how many each loop has.
    std::unordered_map<RoomId, std::vector<std::uint32_t>> seatedPerLoop_;
    EpollSet input_;
    std::size_t next_ = 0;
};
