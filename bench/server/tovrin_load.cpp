// Load figure for tovrin: N clients log on, sit in rooms of R and each sends L lines, the next
// one as soon as its previous line has come back. Prints the RoomTextLine messages delivered
// per second and, given the server's pid, its peak resident memory. Stops by itself.
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "load_client.h"

namespace {

struct LoadPlan {
    unsigned short port = 7069;
    int clients = 1000;
    // Must be at least 1: the loops over the rooms advance by it and the room number is divided by
    // it.
    int roomSize = 10;
    int lines = 50;
    int serverPid = 0;
    int timeoutSeconds = 120;
};

// Reads name and value pairs; a last name without a value and unknown names are ignored, and a
// repeated option takes its last value. stoi throws on text that does not start with a number.
LoadPlan ReadPlan(int argc, char** argv) {
    LoadPlan plan;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::stoi(argv[i + 1]);
        if (name == "--port")
            plan.port = static_cast<unsigned short>(value);
        if (name == "--clients")
            plan.clients = value;
        if (name == "--room-size")
            plan.roomSize = value;
        if (name == "--lines")
            plan.lines = value;
        if (name == "--server-pid")
            plan.serverPid = value;
        if (name == "--timeout")
            plan.timeoutSeconds = value;
    }
    return plan;
}

// Returns the whole line, unit included. When the process is gone the file does not open, the loop
// does not run and the answer is, for example, "VmHWM unknown".
std::string StatusLine(int pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind(key, 0) == 0) {
            return line;
        }
    }
    return key + " unknown";
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the load in phases: log-on, seating, talking. Each phase starts when the last client has
// completed the one before, and the callbacks run inside loop_.run() on one thread, so the
// counters need no lock. They capture this, so the object must stay in place until Run returns.
class LoadRun {
  public:
    explicit LoadRun(const LoadPlan& plan) : plan_(plan), deadline_(loop_) {
        stats_.lineDelivered = [this] { CountLine(); };
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), plan.port);
        for (int i = 0; i < plan.clients; ++i) {
            clients_.push_back(
                std::make_unique<LoadClient>(loop_, server, "load" + std::to_string(i), stats_));
        }
    }

    int Run() {
        deadline_.expires_after(std::chrono::seconds(plan_.timeoutSeconds));
        deadline_.async_wait([this](const std::error_code& error) {
            // An error here means that the wait was cancelled; only a real expiry stops the loop,
            // with finished_ still false.
            if (!error) {
                loop_.stop();
            }
        });
        // Set again at the start of each phase, so each duration covers its own phase.
        start_ = Clock::now();
        for (auto& client : clients_) {
            client->LogOn([this] { Arrived(loggedOn_, &LoadRun::SeatRooms); });
        }
        loop_.run();
        return Report();
    }

  private:
    // Counts one client's completion of a phase. With 1,000 clients the 1,000th call starts the
    // next phase, so a client must report just once per phase, and one that does not report holds
    // up the run until the deadline.
    void Arrived(int& count, void (LoadRun::*next)()) {
        if (++count == plan_.clients) {
            (this->*next)();
        }
    }

    void SeatRooms() {
        logOnSeconds_ = SecondsSince(start_);
        start_ = Clock::now();
        for (int first = 0; first < plan_.clients; first += plan_.roomSize) {
            const std::string room = "room" + std::to_string(first / plan_.roomSize);
            // The last room takes what is left: 25 clients in rooms of 10 sit as 0 to 9, 10 to 19
            // and 20 to 24.
            const int last = std::min(first + plan_.roomSize, plan_.clients);
            // The others join from the creator's callback, since the room has to exist first. The
            // creator counts as seated too, so the total reaches the number of clients.
            clients_[first]->CreateRoom(room, [this, room, first, last] {
                Arrived(seated_, &LoadRun::StartTalking);
                for (int member = first + 1; member < last; ++member) {
                    clients_[member]->Join(room,
                                           [this] { Arrived(seated_, &LoadRun::StartTalking); });
                }
            });
        }
    }

    void StartTalking() {
        seatSeconds_ = SecondsSince(start_);
        start_ = Clock::now();
        for (auto& client : clients_) {
            client->Talk(plan_.lines, [this] { ++talked_; });
        }
    }

    // Done when every client has said all its lines and every line has reached every member.
    void CountLine() {
        if (talked_ == plan_.clients && stats_.linesDelivered == ExpectedLines()) {
            Finish();
        }
    }

    // Each line reaches every member of its room, the sender too.
    std::uint64_t ExpectedLines() const {
        std::uint64_t lines = 0;
        for (int first = 0; first < plan_.clients; first += plan_.roomSize) {
            const std::uint64_t size = std::min(plan_.roomSize, plan_.clients - first);
            // Every member is both sender and receiver. A room of 10 with 50 lines each makes 10 *
            // 10 * 50 = 5,000 deliveries, so 1,000 clients make 500,000. A smaller last room is
            // counted by its real size.
            lines += size * size * plan_.lines;
        }
        return lines;
    }

    void Finish() {
        talkSeconds_ = SecondsSince(start_);
        // Tells Report that the run was completed, since the deadline stops the loop in the same
        // way.
        finished_ = true;
        loop_.stop();
    }

    int Report() const {
        const auto expected = ExpectedLines();
        std::printf("clients %d, rooms of %d, %d lines each\n", plan_.clients, plan_.roomSize,
                    plan_.lines);
        std::printf("log-on of all clients: %.2f s; seating in rooms: %.2f s\n", logOnSeconds_,
                    seatSeconds_);
        std::printf("room lines delivered: %llu of %llu expected in %.2f s: %.0f messages/s\n",
                    static_cast<unsigned long long>(stats_.linesDelivered),
                    static_cast<unsigned long long>(expected), talkSeconds_,
                    talkSeconds_ > 0 ? stats_.linesDelivered / talkSeconds_ : 0.0);
        std::printf("failures: %llu%s\n", static_cast<unsigned long long>(stats_.failures),
                    finished_ ? "" : " (timed out before the end)");
        if (plan_.serverPid > 0) {
            std::printf("server %s; %s\n", StatusLine(plan_.serverPid, "VmHWM").c_str(),
                        StatusLine(plan_.serverPid, "VmRSS").c_str());
        }
        // The exit status is 0 only for a completed run without failures, so a script can rely on
        // it.
        return finished_ && stats_.failures == 0 ? 0 : 1;
    }

    LoadPlan plan_;
    // The 1 is a hint that a single thread runs the loop. Declared before the timer and the
    // clients, which are built on it, it is also destroyed after them.
    asio::io_context loop_{1};
    asio::steady_timer deadline_;
    LoadStats stats_;
    std::vector<std::unique_ptr<LoadClient>> clients_;
    Clock::time_point start_;
    int loggedOn_ = 0;
    int seated_ = 0;
    int talked_ = 0;
    bool finished_ = false;
    double logOnSeconds_ = 0;
    double seatSeconds_ = 0;
    double talkSeconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    return LoadRun(ReadPlan(argc, argv)).Run();
}
