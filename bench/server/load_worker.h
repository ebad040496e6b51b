#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "chat_dialect.h"
#include "load_plan.h"

// The stage every worker is asked to reach; the controlling thread moves it forward.
// In kHold the users stay logged on; a dropped one logs on again at another host.
enum class LoadStage { kLogOn, kSeat, kTalk, kHold, kStop };

// One thread's share of the simulated users: whole rooms, driven by one epoll loop.
// Each user says its next line once the room's next member has received the line it said
// `window` lines before (or, at a fixed rate, when its time comes), and checks that it
// receives every line of every other member, in order. What a turn of the loop queues for a
// user leaves in one write at the end of the turn.
class LoadWorker {
  public:
    LoadWorker(const LoadPlan& plan, const ChatDialect& dialect, int firstUser, int endUser,
               const std::atomic<LoadStage>& stage);
    ~LoadWorker();

    void Run();

    std::atomic<int> loggedOn{0};
    std::atomic<int> seated{0};
    std::atomic<int> heardAll{0};  // users that received every line they should
    std::atomic<std::uint64_t> deliveries{0};
    std::atomic<std::uint64_t> failures{0};
    std::atomic<std::uint64_t> lost{0};     // lines that never came, when they are counted
    std::atomic<double> talkCpuSeconds{0};  // this thread's CPU from the first line to the last
    // While holding: users whose connection dropped, and those of them logged on again, with
    // the wall-clock time (Unix nanoseconds) of the first drop and of the last log-on again.
    std::atomic<int> dropped{0};
    std::atomic<int> loggedOnAgain{0};
    std::atomic<std::int64_t> firstDropAt{0};
    std::atomic<std::int64_t> lastLogOnAgainAt{0};

    // Microseconds from sending to receiving, one entry per delivery; read after Run returns.
    std::vector<std::uint32_t> latencies;

  private:
    struct User;

    void StartConnecting();
    void Connect(User& user);
    void OnReady(User& user, std::uint32_t events);
    void OnConnected(User& user);
    void ReadAll(User& user);
    void Handle(User& user, std::string_view message);
    void OnSeated(User& user);
    void JoinWhenReady(User& user);
    void OnLoggedOn(User& user, std::string_view message);
    void OnLine(User& user, std::string_view text);
    void SayNextLine(User& user);
    void Queue(User& user, const std::string& bytes);
    void Flush(User& user);
    void FlushQueued();
    void SayDueLines();
    void Fail(User& user, std::string_view why);
    bool MayReconnect() const;
    void OnDropped(User& user);
    void RetryLater(User& user, std::int64_t delayNanos);
    void ReconnectDue();
    void StartSeating();
    void StartTalking();
    User& Member(const User& user, int seat);

    const LoadPlan& plan_;
    const ChatDialect& dialect_;
    const std::atomic<LoadStage>& stage_;
    int epoll_ = -1;
    std::vector<User> users_;
    std::deque<User*> toConnect_;  // users yet to log on for the first time, in turn
    int inFlight_ = 0;
    double talkStartCpu_ = 0;
    std::vector<User*> queuedTo_;
    std::deque<User*> toReconnect_;  // dropped users, each waiting for its dueAt
    std::int64_t talkStartNanos_ = 0;
    std::uint64_t linesDue_ = 0;  // at a fixed rate: the lines this thread's users have said
};
