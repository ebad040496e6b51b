#pragma once

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "protocol/zero_byte_framer.h"

struct LoadStats {
    std::uint64_t linesDelivered = 0;  // RoomTextLine messages received by all clients
    std::uint64_t failures = 0;
    std::function<void()> lineDelivered;  // called after each RoomTextLine is counted
};

// One simulated user: logs on, sits in a room (admitting whoever asks when it owns it) and
// talks, sending each next line once its own previous line has come back.
class LoadClient {
  public:
    using Step = std::function<void()>;

    LoadClient(asio::io_context& loop, asio::ip::tcp::endpoint server, std::string name,
               LoadStats& stats);

    void LogOn(Step loggedOn);
    void CreateRoom(const std::string& room, Step seated);
    void Join(const std::string& room, Step seated);
    void Talk(int lines, Step done);

  private:
    void Send(std::string message);
    void WriteNext();
    void ReadMore();
    void Handle(const std::string& message);
    void SayNextLine();

    asio::ip::tcp::socket socket_;
    asio::ip::tcp::endpoint server_;
    std::string name_;
    LoadStats& stats_;
    ZeroByteFramer framer_{64 * 1024};
    std::array<char, 16 * 1024> readBuffer_{};
    std::deque<std::string> outbox_;
    Step loggedOn_;
    Step seated_;
    Step talked_;
    int linesLeft_ = 0;
};
