// Messages from four simulated connections into the chat service, without sockets, over an
// in-memory database on its store thread. Each message goes to the connection its first byte names:
//   bits 0-1  the connection
//   bit 6     hand the next message over before the server's background work completes
//   bit 7     the connection hangs up (the rest of the message is ignored)
// A connection that was closed or hung up is replaced by a new one at its next message.
// Connections 0 and 1 hear their rooms through a room fan-out, 2 and 3 one by one.
// After every message the server's invariants are checked: a room's members are logged on,
// its owner is one of them, its links (seated in the fan-out or sent to one by one) are its
// members' links, no session is in two rooms, nobody stays seated in a room that is gone,
// and no message sent holds a zero byte before its end.
#include <algorithm>
#include <array>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "server/chat_service.h"
#include "server/hash_workers.h"
#include "server/password_hasher.h"
#include "server/sqlite_account_store.h"
#include "server/store_thread.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr std::size_t kConnections = 4;
constexpr std::uint8_t kConnectionBits = 0x03;
constexpr std::uint8_t kNoSettleBit = 0x40;
constexpr std::uint8_t kHangUpBit = 0x80;
constexpr auto kBackgroundWorkBound = std::chrono::seconds(5);
constexpr int kDrainRounds = 1000;

// The one zero byte is the frame's end: a message holding another would forge framing.
void RequireFramed(const SharedMessage& message) {
    Require(!message->empty() && message->find('\0') == message->size() - 1);
}

// The links seated in each room, as the connection loops keep them.
class FakeFanOut : public RoomFanOut {
  public:
    void ToRoom(RoomId room, const SharedMessage& message) override {
        Require(seated.contains(room));
        RequireFramed(message);
    }

    std::map<RoomId, std::set<const ClientLink*>> seated;
};

class FakeLink : public ClientLink {
  public:
    FakeLink(std::string address, FakeFanOut* fanOut)
        : address_(std::move(address)), fanOut_(fanOut) {}

    void Send(const SharedMessage& message) override { RequireFramed(message); }
    bool EnterFanOut(RoomId room) override {
        if (!fanOut_) {
            return false;
        }
        Require(fanOut_->seated[room].insert(this).second);
        return true;
    }
    void LeaveFanOut(RoomId room) override {
        Require(fanOut_ && fanOut_->seated[room].erase(this) == 1);
        if (fanOut_->seated[room].empty()) {
            fanOut_->seated.erase(room);
        }
    }
    void Close() override { closed = true; }
    void PauseInput() override { ++pauses; }
    void ResumeInput() override {
        Require(pauses > 0);
        --pauses;
    }
    void LoggedOn() override {}
    const std::string& peerAddress() const override { return address_; }

    bool closed = false;
    int pauses = 0;
    // Messages that arrived while the input was paused, handed over when it resumes.
    std::deque<std::string> waiting;

  private:
    std::string address_;
    FakeFanOut* fanOut_;
};

struct Connection {
    std::unique_ptr<FakeLink> link;
    ClientId id = 0;
};

const PasswordHasher& Hasher() {
    static const PasswordHasher hasher(HashCost::kMinimal);
    return hasher;
}

const std::string& StoredHash() {
    static const std::string hash = Hasher().Hash("pw");
    return hash;
}

// An in-memory database holding the accounts the inputs log on to.
StoreConnections SeededStore() {
    auto connections = OpenSqliteStore(":memory:");
    for (const char* name : {"ann", "bob", "carol"}) {
        connections.writers.front()->Create(name, StoredHash(), "");
    }
    return connections;
}

// One event loop and one hash worker for the whole run; each input drains them before its
// service goes.
struct Background {
    asio::io_context loop;
    HashWorkers workers{loop, 1};
};

Background& Shared() {
    static Background background;
    return background;
}

class Harness {
  public:
    Harness() { service_.FanOutRoomsThrough(fanOut_); }

    void Deliver(std::uint8_t selector, std::string_view text) {
        Connection& connection = connections_[selector & kConnectionBits];
        if (connection.link && (connection.link->closed || (selector & kHangUpBit))) {
            HangUp(connection);
        }
        if (selector & kHangUpBit) {
            return;
        }
        if (!connection.link) {
            Open(connection, selector & kConnectionBits);
        }
        if (connection.link->pauses > 0) {
            connection.link->waiting.emplace_back(text);
        } else {
            service_.Handle(connection.id, text);
        }
        if (!(selector & kNoSettleBit)) {
            Settle();
        }
        CheckInvariants();
    }

    // Runs the background work until none is left. The hash worker and the store thread
    // each run their work in order, so once an empty piece given to each last is done,
    // everything before it is; that is repeated while the work woke further work.
    void Drain() {
        for (int round = 0;; ++round) {
            Require(round < kDrainRounds);
            Settle();
            int barriers = 2;
            workers_.Run([] {}, [&barriers] { --barriers; });
            storeThread_.Run(
                "drain", [](AccountStore&) { return 0; }, [&barriers](auto) { --barriers; });
            const auto guard = asio::make_work_guard(loop_);
            loop_.restart();
            std::size_t handled = 0;
            while (barriers > 0) {
                const std::size_t ran = loop_.run_one_for(kBackgroundWorkBound);
                Require(ran > 0);
                handled += ran;
            }
            handled += loop_.poll();
            if (handled == 2 && !AnyPaused()) {
                return;
            }
        }
    }

    // Runs the background work until no connection waits for it, then hands over the
    // messages that waited.
    void Settle() {
        const auto guard = asio::make_work_guard(loop_);
        for (;;) {
            loop_.restart();
            loop_.poll();
            if (DeliverWaiting()) {
                continue;
            }
            if (!AnyPaused()) {
                return;
            }
            loop_.restart();
            Require(loop_.run_one_for(kBackgroundWorkBound) > 0);
        }
    }

  private:
    void Open(Connection& connection, std::size_t slot) {
        connection.link = std::make_unique<FakeLink>("127.0.0." + std::to_string(slot + 1),
                                                     slot < 2 ? &fanOut_ : nullptr);
        connection.id = service_.Connect(*connection.link);
    }

    void HangUp(Connection& connection) {
        service_.Disconnect(connection.id);
        connection.link.reset();
    }

    bool DeliverWaiting() {
        bool delivered = false;
        for (Connection& connection : connections_) {
            while (connection.link && connection.link->pauses == 0 &&
                   !connection.link->waiting.empty()) {
                const std::string text = std::move(connection.link->waiting.front());
                connection.link->waiting.pop_front();
                service_.Handle(connection.id, text);
                delivered = true;
            }
        }
        return delivered;
    }

    bool AnyPaused() const {
        for (const Connection& connection : connections_) {
            if (connection.link && connection.link->pauses > 0) {
                return true;
            }
        }
        return false;
    }

    // Every member of a room is logged on and points back at that room, its link is either
    // seated in the room's fan-out or sent to one by one, the owner is a member, nobody is in
    // two rooms, no link stays seated in a room that is gone, and whoever points at a room is
    // among its members.
    void CheckInvariants() {
        std::set<ClientId> inARoom;
        std::size_t seatedInRooms = 0;
        for (const ChatRoom& room : service_.rooms().all()) {
            bool ownerIsMember = false;
            const auto seated = fanOut_.seated.find(room.id);
            const std::size_t seatedCount =
                seated == fanOut_.seated.end() ? 0 : seated->second.size();
            Require(room.fannedOut == seatedCount);
            Require(room.soloLinks.size() + seatedCount == room.members.size());
            seatedInRooms += seatedCount;
            for (const ClientId member : room.members) {
                const ChatSession* session = service_.sessions().Find(member);
                Require(session && session->loggedOn && session->room == &room);
                const bool isSolo = std::find(room.soloLinks.begin(), room.soloLinks.end(),
                                              session->link) != room.soloLinks.end();
                Require(isSolo != (seatedCount > 0 && seated->second.contains(session->link)));
                Require(inARoom.insert(member).second);
                ownerIsMember = ownerIsMember || member == room.owner;
            }
            Require(ownerIsMember);
        }
        std::size_t seatedAnywhere = 0;
        for (const auto& [room, links] : fanOut_.seated) {
            seatedAnywhere += links.size();
        }
        Require(seatedAnywhere == seatedInRooms);
        for (const ClientId id : service_.sessions().AllIds()) {
            Require(service_.sessions().Find(id)->room == nullptr || inARoom.contains(id));
        }
    }

    asio::io_context& loop_ = Shared().loop;
    HashWorkers& workers_ = Shared().workers;
    StoreThread storeThread_{loop_, SeededStore()};
    FakeFanOut fanOut_;
    ChatService service_{
        loop_, storeThread_, Hasher(), workers_, {"welcome", {"chat.example"}, true}};
    std::array<Connection, kConnections> connections_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness harness;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto end = std::min(input.find('\0'), input.size());
        const std::string_view message = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        if (!message.empty()) {
            harness.Deliver(std::uint8_t(message.front()), message.substr(1));
        }
    }
    harness.Drain();
    return 0;
}
