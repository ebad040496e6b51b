/*
 * Runs a range of simulated chat users on one thread with a single epoll loop. Each turn of Run
 * reads what arrived, says lines and reconnects users that are due, sends what was queued, and
 * then follows the shared stage from log-on through seating to talk. Incoming bytes go through
 * ReadAll and Handle to methods such as OnSeated and OnLine, which update the user and answer
 * through Queue. Members of a room reach each other directly in users_, so a worker must hold
 * whole rooms.
 */
#include "load_worker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

#include "process_probe.h"

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kEventBatch = 256;
constexpr std::size_t kKeptInput = 4096;
// Bounds the wait in epoll_wait, so that stage changes, due lines and reconnects are noticed soon
// even when no socket is ready.
constexpr int kStagePollMillis = 1;

std::int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lines read "L <sender> <number> <sent at, ns>".
struct LineStamp {
    int sender = -1;
    int number = -1;
    std::int64_t sentAt = 0;
};

bool ReadNumber(std::string_view& text, auto& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    text.remove_prefix(end - text.data());
    return error == std::errc();
}

bool ParseStamp(std::string_view text, LineStamp& stamp) {
    if (!text.starts_with("L ")) {
        return false;
    }
    text.remove_prefix(2);
    return ReadNumber(text, stamp.sender) && ReadNumber(text, stamp.number) &&
           ReadNumber(text, stamp.sentAt);
}

constexpr std::int64_t kRetryNanos = 100'000'000;

std::int64_t UnixNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsLoopback(std::uint32_t address) {
    return address >> 24 == 127;
}

// Toward loopback each user comes from its own loopback address, as users of a real server
// do, so that per-address limits of the servers do not count the whole load as one peer;
// elsewhere from the given source addresses in turn, or from whatever the system picks.
std::optional<sockaddr_in> SourceAddressOf(const LoadPlan& plan, int user,
                                           const LoadEndpoint& server) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!plan.sources.empty()) {
        address.sin_addr.s_addr = htonl(plan.sources[user % plan.sources.size()]);
    } else if (IsLoopback(server.address)) {
        address.sin_addr.s_addr =
            htonl((127u << 24) | (1u << 16) | (static_cast<unsigned>(user / 250) << 8) |
                  static_cast<unsigned>(user % 250 + 1));
    } else {
        return std::nullopt;
    }
    return address;
}
}  // namespace

struct LoadWorker::User {
    enum class State { kWaiting, kConnecting, kLoggingOn, kLoggedOn, kSeating, kSeated };

    int fd = -1;
    int index = 0;
    std::size_t host = 0;  // the index of the server in the plan's hosts
    bool reconnecting = false;
    bool ownerSeated = false;    // the room exists
    bool roomAnnounced = false;  // and this user's server told it so
    std::int64_t dueAt = 0;      // when a dropped user tries to connect again
    int firstOfRoom = 0;         // the index of the room's first member, its owner
    int roomSize = 0;
    int seat = 0;
    State state = State::kWaiting;
    std::string name;
    std::string room;
    std::string input;
    std::string output;
    // Mirrors whether epoll watches for EPOLLOUT; while it does, OnReady sends the output and
    // Queue leaves the user off queuedTo_.
    bool writeWatched = false;
    bool queued = false;  // output waits for the end of the turn
    int linesSaid = 0;
    int linesHeard = 0;
    std::vector<int> nextFromSeat;  // the number of the next line expected from each member
};

LoadWorker::LoadWorker(const LoadPlan& plan, const ChatDialect& dialect, int firstUser, int endUser,
                       const std::atomic<LoadStage>& stage)
    : plan_(plan), dialect_(dialect), stage_(stage), epoll_(epoll_create1(0)) {
    // The size is final here: the queues hold pointers into users_, and epoll events carry indexes
    // into it.
    users_.resize(endUser - firstUser);
    for (int i = firstUser; i < endUser; ++i) {
        User& user = users_[i - firstUser];
        user.index = i;
        user.host = plan.HostOf(i);
        user.firstOfRoom = i - i % plan.roomSize;
        // The last room may be short: with 25 clients from user 0 and rooms of 10, users 20 to 24
        // get a size of 5.
        user.roomSize = std::min(plan.roomSize, plan.firstUser + plan.clients - user.firstOfRoom);
        user.seat = i - user.firstOfRoom;
        user.name = "u" + std::to_string(i);
        user.room = "r" + std::to_string(i / plan.roomSize);
        user.nextFromSeat.assign(user.roomSize, 0);
        if (!plan.roomsFirst || user.seat == 0) {
            toConnect_.push_back(&user);
        }
    }
}

LoadWorker::~LoadWorker() {
    for (User& user : users_) {
        if (user.fd >= 0) {
            // A reset instead of a FIN leaves no TIME_WAIT behind for the next run.
            const linger reset{1, 0};
            setsockopt(user.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(user.fd);
        }
    }
    close(epoll_);
}

void LoadWorker::Run() {
    epoll_event events[kEventBatch];
    LoadStage reached = LoadStage::kLogOn;
    StartConnecting();
    while (stage_.load() != LoadStage::kStop) {
        const int count = epoll_wait(epoll_, events, kEventBatch, kStagePollMillis);
        for (int i = 0; i < count; ++i) {
            OnReady(users_[events[i].data.u32], events[i].events);
        }
        if (reached == LoadStage::kTalk && plan_.rate > 0) {
            SayDueLines();
        }
        ReconnectDue();
        // Sent once a turn, so several messages to one user can leave in a single send. What the
        // stage changes below queue goes out in the next turn.
        FlushQueued();
        // Every stage is started in turn, even one the controller already moved past.
        const LoadStage wanted = stage_.load();
        // If the stage has jumped from kLogOn past kTalk, this turn starts seating, then talk, and
        // only then takes over the wanted stage. The comparisons rely on the order of the
        // enumerators.
        if (wanted > reached && reached == LoadStage::kLogOn) {
            reached = LoadStage::kSeat;
            StartSeating();
        }
        if (wanted > reached && reached == LoadStage::kSeat) {
            reached = LoadStage::kTalk;
            StartTalking();
        }
        if (wanted > reached) {
            reached = wanted;
        }
    }
}

// inFlight_ counts users from Connect until they are logged on or put back by RetryLater.
// OnLoggedOn calls this again, so a finished log-on makes room for the next.
void LoadWorker::StartConnecting() {
    while (!toConnect_.empty() && inFlight_ < plan_.connectWindow) {
        User& user = *toConnect_.front();
        toConnect_.pop_front();
        Connect(user);
    }
}

void LoadWorker::Connect(User& user) {
    ++inFlight_;
    user.state = User::State::kConnecting;
    user.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(user.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Puts off the choice of a local port from bind to connect, so that many connections from one
    // source address do not run out of ports early.
    setsockopt(user.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    const LoadEndpoint host = plan_.Host(user.host);
    const auto source = SourceAddressOf(plan_, user.index, host);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(host.port);
    server.sin_addr.s_addr = htonl(host.address);
    // The socket does not block, so EINPROGRESS is a normal answer; the outcome comes later as
    // EPOLLOUT and is read in OnConnected.
    if ((source &&
         bind(user.fd, reinterpret_cast<const sockaddr*>(&*source), sizeof *source) != 0) ||
        (connect(user.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 &&
         errno != EINPROGRESS)) {
        if (MayReconnect()) {
            RetryLater(user, kRetryNanos);
        } else {
            Fail(user, "cannot connect");
        }
        return;
    }
    epoll_event watch{};
    watch.events = EPOLLIN | EPOLLOUT;
    watch.data.u32 = static_cast<std::uint32_t>(&user - users_.data());
    user.writeWatched = true;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, user.fd, &watch);
}

// The order lets one event do several things: a finished connect queues the log-on, and the same
// EPOLLOUT sends it. A step may close the socket, hence the tests of fd.
void LoadWorker::OnReady(User& user, std::uint32_t events) {
    if (user.state == User::State::kConnecting && (events & (EPOLLOUT | EPOLLERR))) {
        OnConnected(user);
    }
    if (user.fd >= 0 && (events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
        ReadAll(user);
    }
    if (user.fd >= 0 && (events & EPOLLOUT) && !user.output.empty()) {
        Flush(user);
    }
}

void LoadWorker::OnConnected(User& user) {
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(user.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
        if (MayReconnect()) {
            RetryLater(user, kRetryNanos);
        } else {
            Fail(user, "connection refused");
        }
        return;
    }
    user.state = User::State::kLoggingOn;
    Queue(user, dialect_.LogOn(user.name));
}

void LoadWorker::ReadAll(User& user) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = read(user.fd, chunk, sizeof chunk);
        if (got > 0) {
            user.input.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        // A read of 0 is the server's orderly close. If the user may reconnect, its unhandled
        // input is thrown away; otherwise the messages read before the close are still handled
        // below.
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (MayReconnect()) {
                OnDropped(user);
                return;
            }
            if (stage_.load() != LoadStage::kStop) {
                Fail(user, "the server closed the connection");
            }
            // A closed connection stays readable, so epoll would report it again in every turn.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, user.fd, nullptr);
            break;
        }
        if (errno == EAGAIN) {
            break;
        }
    }
    std::size_t start = 0;
    const char end = dialect_.terminator();
    for (std::size_t stop; (stop = user.input.find(end, start)) != std::string::npos;
         start = stop + 1) {
        // The view points into user.input, so a handler must be finished with it before it calls
        // RetryLater, which clears the input.
        Handle(user, std::string_view(user.input).substr(start, stop - start));
        if (user.fd < 0) {
            return;  // dropped to log on again elsewhere
        }
    }
    user.input.erase(0, start);
    if (user.input.empty() && user.input.capacity() > kKeptInput) {
        std::string().swap(user.input);  // a long room list at log-on need not stay
    }
}

void LoadWorker::Handle(User& user, std::string_view message) {
    const ChatEvent event = dialect_.Interpret(message, user.name);
    switch (event.kind) {
        case ChatEvent::Kind::kLoggedOn:
            if (user.state == User::State::kLoggingOn) {
                OnLoggedOn(user, event.argument);
            }
            break;
        case ChatEvent::Kind::kSeated:
            OnSeated(user);
            break;
        case ChatEvent::Kind::kRoomAdded:
            if (event.argument == user.room) {
                user.roomAnnounced = true;
                JoinWhenReady(user);
            }
            break;
        case ChatEvent::Kind::kJoinRequest:
            Queue(user, dialect_.Admit(event.argument));
            break;
        case ChatEvent::Kind::kLine:
            OnLine(user, event.argument);
            break;
        case ChatEvent::Kind::kPing:
            Queue(user, dialect_.Pong(event.argument));
            break;
        case ChatEvent::Kind::kFailure:
            if (user.reconnecting && user.state == User::State::kLoggingOn) {
                RetryLater(user, kRetryNanos);  // a survivor busy with others' log-ons
            } else {
                Fail(user, message);
            }
            break;
        case ChatEvent::Kind::kOther:
            break;
    }
}

void LoadWorker::OnLoggedOn(User& user, std::string_view message) {
    user.state = User::State::kLoggedOn;
    --inFlight_;
    if (user.reconnecting) {
        user.reconnecting = false;
        ++loggedOnAgain;
        lastLogOnAgainAt = UnixNanos();
        return;
    }
    ++loggedOn;
    StartConnecting();
    if (!plan_.roomsFirst) {
        return;
    }
    if (user.seat == 0) {
        user.state = User::State::kSeating;
        Queue(user, dialect_.CreateRoom(user.room));
        return;
    }
    // The announcement may already have come, or the room may stand in the log-on reply; either
    // will do. ownerSeated is set by now, as OnSeated put this user in the connect queue.
    user.roomAnnounced = user.roomAnnounced || dialect_.Lists(message, user.room);
    JoinWhenReady(user);
}

void LoadWorker::OnSeated(User& user) {
    if (user.state != User::State::kSeating) {
        return;
    }
    user.state = User::State::kSeated;
    ++seated;
    // Only the owner's seating opens the room to the others: with roomsFirst they are now queued
    // to connect, otherwise they join if they are ready.
    if (user.seat == 0) {
        for (int seat = 1; seat < user.roomSize; ++seat) {
            User& joiner = Member(user, seat);
            joiner.ownerSeated = true;
            if (plan_.roomsFirst) {
                toConnect_.push_back(&joiner);
            } else {
                JoinWhenReady(joiner);
            }
        }
        StartConnecting();
    }
}

// One server knows a room as soon as it is made; a node of several, once it announced it.
void LoadWorker::JoinWhenReady(User& user) {
    const bool known = user.roomAnnounced || !dialect_.announcesRooms() || plan_.hosts.size() <= 1;
    // Events that can fulfil one of these conditions call this, and the last of them sends the
    // join. Moving to kSeating keeps a later call from sending it twice.
    if (user.state == User::State::kLoggedOn && user.ownerSeated && known) {
        user.state = User::State::kSeating;
        Queue(user, dialect_.JoinRoom(user.room));
    }
}

void LoadWorker::OnLine(User& user, std::string_view text) {
    LineStamp stamp;
    if (!ParseStamp(text, stamp)) {
        Fail(user, text);
        return;
    }
    if (stamp.sender == user.index) {
        return;  // a server that echoes the sender's own line
    }
    const int seat = stamp.sender - user.firstOfRoom;
    const bool inRoom = seat >= 0 && seat < user.roomSize;
    const int missed = inRoom ? stamp.number - user.nextFromSeat[seat] : 0;
    if (!inRoom || missed < 0 || (missed > 0 && !plan_.countLost)) {
        const int expected = seat >= 0 && seat < user.roomSize ? user.nextFromSeat[seat] : -1;
        Fail(user, "a line out of order or from another room: line " +
                       std::to_string(stamp.number) + " of u" + std::to_string(stamp.sender) +
                       ", expected " + std::to_string(expected));
        return;
    }
    // Lines missed count as heard, and each lets the next one go, so that the loop goes on.
    lost += static_cast<std::uint64_t>(missed);
    user.nextFromSeat[seat] = stamp.number + 1;
    latencies.push_back(static_cast<std::uint32_t>((NowNanos() - stamp.sentAt) / 1000));
    ++deliveries;
    user.linesHeard += 1 + missed;
    // linesHeard is the sum of nextFromSeat, so it meets this total once: in a room of 10 with 200
    // lines each, at 9 * 200 = 1800. The last user to get there ends the measurement of the
    // thread's CPU time for the talk.
    if (user.linesHeard == (user.roomSize - 1) * plan_.lines && ++heardAll == int(users_.size())) {
        talkCpuSeconds = ThreadCpuSeconds() - talkStartCpu_;
    }
    // The whole room hears the line, but only the member after the sender lets the sender go on,
    // or each line would set off several. In a room of 5, seat 4 is followed by seat 0.
    if (plan_.rate == 0 && (seat + 1) % user.roomSize == user.seat) {
        for (int line = 0; line <= missed; ++line) {
            SayNextLine(Member(user, seat));
        }
    }
}

void LoadWorker::SayNextLine(User& user) {
    if (user.linesSaid == plan_.lines) {
        return;
    }
    // The time is taken before the text is queued, so latencies include the wait for the end of
    // the turn.
    const std::string text = "L " + std::to_string(user.index) + " " +
                             std::to_string(user.linesSaid) + " " + std::to_string(NowNanos());
    ++user.linesSaid;
    Queue(user, dialect_.Say(user.room, text));
}

void LoadWorker::Queue(User& user, const std::string& bytes) {
    user.output += bytes;
    if (!user.writeWatched && !user.queued) {
        user.queued = true;
        queuedTo_.push_back(&user);
    }
}

void LoadWorker::FlushQueued() {
    // Nothing called from Flush may call Queue, which would grow the list while it is walked. A
    // user dropped since it was queued has no fd, and Flush passes over it.
    for (User* user : queuedTo_) {
        user->queued = false;
        if (!user->writeWatched) {
            Flush(*user);
        }
    }
    queuedTo_.clear();
}

// The users take turns: at R lines per second each, one of this thread's N users says a line
// every 1/(R N) seconds.
void LoadWorker::SayDueLines() {
    // With a rate of 2 and 500 users the interval is 1,000,000 ns, so 10.5 ms into the talk 10
    // lines are due. Counting from the start lets the next turn make up for a slow one, and the
    // total is capped at the plan's lines for every user.
    const double interval = 1e9 / (plan_.rate * static_cast<double>(users_.size()));
    const auto due =
        static_cast<std::uint64_t>(static_cast<double>(NowNanos() - talkStartNanos_) / interval);
    const std::uint64_t all = users_.size() * static_cast<std::uint64_t>(plan_.lines);
    for (; linesDue_ < std::min(due, all); ++linesDue_) {
        SayNextLine(users_[linesDue_ % users_.size()]);
    }
}

void LoadWorker::Flush(User& user) {
    if (user.fd < 0) {
        return;
    }
    while (!user.output.empty()) {
        const ssize_t sent = send(user.fd, user.output.data(), user.output.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                if (MayReconnect()) {
                    OnDropped(user);
                } else {
                    Fail(user, "cannot send");
                }
                return;
            }
            break;
        }
        user.output.erase(0, static_cast<std::size_t>(sent));
    }
    const bool wantWrite = !user.output.empty();
    // EPOLLOUT is watched only while output is left over, since a socket with room to send would
    // otherwise wake the loop every turn. During a connect it must stay watched, as it reports the
    // outcome.
    if (wantWrite != user.writeWatched && user.state != User::State::kConnecting) {
        user.writeWatched = wantWrite;
        epoll_event watch{};
        watch.events = EPOLLIN | (wantWrite ? EPOLLOUT : 0u);
        watch.data.u32 = static_cast<std::uint32_t>(&user - users_.data());
        epoll_ctl(epoll_, EPOLL_CTL_MOD, user.fd, &watch);
    }
}

// Counts each failure but prints just the first three. The user's socket and state are left as
// they are.
void LoadWorker::Fail(User& user, std::string_view why) {
    if (failures++ < 3) {
        std::fprintf(stderr, "%s: %.*s\n", user.name.c_str(), static_cast<int>(why.size()),
                     why.data());
    }
}

// Outside kHold a lost connection is a failure, whatever the delay. A delay of 0 still allows
// reconnecting.
bool LoadWorker::MayReconnect() const {
    return plan_.reconnectDelay >= 0 && stage_.load() == LoadStage::kHold;
}

// A user whose server went away logs on again, after the delay, at the next host.
void LoadWorker::OnDropped(User& user) {
    // A loss while already logging on again belongs to the same drop, so it is not counted twice
    // and waits only kRetryNanos.
    if (user.reconnecting) {
        RetryLater(user, kRetryNanos);
        return;
    }
    std::int64_t none = 0;
    firstDropAt.compare_exchange_strong(none, UnixNanos());
    ++dropped;
    user.reconnecting = true;
    RetryLater(user, static_cast<std::int64_t>(plan_.reconnectDelay * 1e9));
}

void LoadWorker::RetryLater(User& user, std::int64_t delayNanos) {
    if (user.state == User::State::kConnecting || user.state == User::State::kLoggingOn) {
        --inFlight_;
    }
    if (user.fd >= 0) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, user.fd, nullptr);
        close(user.fd);
        user.fd = -1;
    }
    user.state = User::State::kWaiting;
    user.input.clear();
    user.output.clear();
    user.writeWatched = false;
    // The users of one host spread evenly over the others.
    const std::size_t hosts = std::max<std::size_t>(plan_.hosts.size(), 1);
    // The step is 1 to hosts - 1, so the host changes whenever there is more than one: with 4
    // hosts, user 7 steps by 1 + 7 % 3 = 2, from host 3 to host 1.
    const std::size_t step = hosts > 1 ? 1 + static_cast<std::size_t>(user.index) % (hosts - 1) : 0;
    user.host = (user.host + step) % hosts;
    user.dueAt = NowNanos() + delayNanos;
    toReconnect_.push_back(&user);
}

void LoadWorker::ReconnectDue() {
    const std::int64_t now = NowNanos();
    while (!toReconnect_.empty() && toReconnect_.front()->dueAt <= now &&
           inFlight_ < plan_.connectWindow) {
        User& user = *toReconnect_.front();
        toReconnect_.pop_front();
        Connect(user);
    }
}

void LoadWorker::StartSeating() {
    if (plan_.roomsFirst) {
        return;  // the rooms were made while logging on
    }
    // Only owners act here; the other members follow from OnSeated. The owners' state is not
    // tested, so their log-ons must be finished before this stage begins.
    for (User& user : users_) {
        if (user.seat == 0) {
            user.state = User::State::kSeating;
            Queue(user, dialect_.CreateRoom(user.room));
        }
    }
}

void LoadWorker::StartTalking() {
    talkStartCpu_ = ThreadCpuSeconds();
    // With no lines to hear, OnLine would never count anyone, so all are marked as done at once.
    if (plan_.lines == 0) {
        heardAll = static_cast<int>(users_.size());
        return;
    }
    talkStartNanos_ = NowNanos();
    if (plan_.rate > 0) {
        return;
    }
    for (User& user : users_) {
        for (int line = 0; line < plan_.window; ++line) {
            SayNextLine(user);
        }
    }
}

LoadWorker::User& LoadWorker::Member(const User& user, int seat) {
    // For a user at position 23 with seat 3, seat 4 is at 23 - 3 + 4 = 24. This holds only if the
    // whole room is in users_, in order of seats.
    return users_[static_cast<std::size_t>(&user - users_.data()) - user.seat + seat];
}
