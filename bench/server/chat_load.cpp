// Load figures for a chat server on loopback, speaking tovrin's protocol or IRC: N users log
// on, sit in rooms of R and each says L lines, the next one once the room's next member has
// received the one W lines before (W lines in flight), or at a fixed rate. Every user checks that
// every other member's lines reach it in order. Prints the log-on rate, the seating time,
// deliveries per second, their latency, the server's CPU and memory (given its pid) and this
// generator's own CPU. Stops by itself, or, given a stage folder, when its conductor says so.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "load_plan.h"
#include "load_worker.h"
#include "process_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clock is the steady clock, so a change of the system time in the middle of a stage cannot bend a
// duration.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lifts the soft limit on open files to the hard limit, which a process may do without privileges.
// It has to happen before the run opens its connections, since each open socket takes a
// descriptor.
void RaiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// Takes its own copy because the selection below reorders the values. With no deliveries at all it
// returns three zeros, which also keeps size() - 1 from wrapping round.
Percentiles PercentilesOf(std::vector<std::uint32_t> values) {
    if (values.empty()) {
        return {};
    }
    // Picks the value at a rank without sorting everything: nth_element puts the right value at
    // index n and leaves the rest partly ordered, which does not disturb the next call. The rank
    // is rounded down: of five values, p50 is index 2, p99 is index 3 (3.96 cut off) and the
    // maximum is index 4.
    auto at = [&](double fraction) {
        const auto n = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), values.begin() + n, values.end());
        return static_cast<double>(values[n]);
    };
    return {at(0.50), at(0.99), at(1.0)};
}

// Runs the stages from the main thread while the workers run on threads of their own. Control goes
// to the workers through stage_, and progress comes back through their counters, which this class
// polls.
class LoadRun {
  public:
    LoadRun(const LoadPlan& plan, const ChatDialect& dialect) : plan_(plan) {
        // Rounds up, so a last, smaller room takes the remaining users. A room is never split
        // between workers, so there are no more threads than rooms and each worker gets at least
        // one room.
        const int rooms = (plan.clients + plan.roomSize - 1) / plan.roomSize;
        const int threads = std::min(plan.threads, rooms);
        for (int t = 0; t < threads; ++t) {
            // The division comes before the multiplication so that each bound falls on a room's
            // edge. Ten users in rooms of 4 make 3 rooms; two threads get users 0 to 3 (3 * 1 / 2
            // = 1 room) and 4 to 9, where min() cuts 12 down to 10. firstUser shifts both bounds
            // alike.
            const int first =
                plan.firstUser + std::min(plan.clients, rooms * t / threads * plan.roomSize);
            const int end =
                plan.firstUser + std::min(plan.clients, rooms * (t + 1) / threads * plan.roomSize);
            workers_.push_back(std::make_unique<LoadWorker>(plan, dialect, first, end, stage_));
        }
    }

    // Goes through log-on, seating, talking and holding in order, probing the server between them.
    // After a failure the later waits for counters are skipped, but the stage still advances to
    // kStop, so the threads can be joined and the figures printed. Returns the process's exit
    // status.
    int Run() {
        base_ = ProbeProcess(plan_.serverPid);
        const double cpuBefore = OwnCpuSeconds();
        auto start = Clock::now();
        for (auto& worker : workers_) {
            // The captured reference is to the element inside workers_, not to a loop variable
            // that dies. It stays valid because workers_ no longer changes after the constructor.
            threads_.emplace_back([&worker] { worker->Run(); });
        }
        bool complete = WaitFor(&LoadWorker::loggedOn, plan_.clients);
        logOnSeconds_ = SecondsSince(start);
        complete = Reached("logged-on", complete) && AwaitGo("seat");
        // Gives the server half a second to settle before its idle memory is read. The pause lies
        // between two timings and counts in neither.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        idle_ = ProbeProcess(plan_.serverPid);

        start = Clock::now();
        // The clock starts just before the stage changes, so the time the workers take to notice
        // the change is part of the result.
        stage_ = LoadStage::kSeat;
        complete = complete && WaitFor(&LoadWorker::seated, plan_.clients);
        seatSeconds_ = SecondsSince(start);
        seated_ = ProbeProcess(plan_.serverPid);
        complete = Reached("seated", complete) && AwaitGo("talk");

        start = Clock::now();
        stage_ = LoadStage::kTalk;
        complete = complete && WaitFor(&LoadWorker::heardAll, plan_.clients);
        talkSeconds_ = SecondsSince(start);
        talked_ = ProbeProcess(plan_.serverPid);
        // Holding goes on after lines were lost: the conductor may still measure a node's kill.
        complete = Reached("talked", complete);
        // AwaitGo and Hold stand before complete because && stops at the first false: the other
        // way round, a failed run would skip the hold.
        complete = AwaitGo("hold") && Hold() && complete;

        stage_ = LoadStage::kStop;
        for (auto& thread : threads_) {
            thread.join();
        }
        // Read after the joins, so the CPU time of the finished workers is included in full.
        ownCpuSeconds_ = OwnCpuSeconds() - cpuBefore;
        Report(complete);
        return complete && Sum(&LoadWorker::failures) == 0 ? 0 : 1;
    }

  private:
    // The first user's number ends the name, as in "seated.5000", so generators with different
    // first users can share one folder.
    std::filesystem::path StageFile(const std::string& name) const {
        return std::filesystem::path(plan_.stageFolder) /
               (name + "." + std::to_string(plan_.firstUser));
    }

    // Tells the conductor this generator reached a stage (or failed on its way there).
    bool Reached(const std::string& stage, bool complete) const {
        if (!plan_.stageFolder.empty()) {
            WriteStageFile(complete ? stage : "failed", std::to_string(complete) + "\n");
        }
        return complete;
    }

    void WriteStageFile(const std::string& name, const std::string& text) const {
        const auto path = StageFile(name);
        // Writes a hidden file in the same folder and then renames it over the real name, so a
        // reader finds the old text or the new, never half of it. The unnamed stream closes at the
        // end of its statement, which flushes the text before the rename.
        const auto temporary = path.parent_path() / ("." + path.filename().string());
        std::ofstream(temporary) << text;
        std::filesystem::rename(temporary, path);
    }

    // Waits for the conductor's go for the stage; false when the folder is gone.
    bool AwaitGo(const std::string& stage) const {
        if (plan_.stageFolder.empty()) {
            return true;
        }
        // The go file carries no user number, so a single file releases every generator that
        // watches the folder.
        const auto go = std::filesystem::path(plan_.stageFolder) / ("go-" + stage);
        while (!std::filesystem::exists(go)) {
            if (!std::filesystem::exists(plan_.stageFolder)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Keeps the users logged on until the conductor's go for the stop, reporting every 50 ms
    // how many dropped and how many of those logged on again.
    bool Hold() {
        if (plan_.stageFolder.empty()) {
            return true;
        }
        stage_ = LoadStage::kHold;
        const auto stop = std::filesystem::path(plan_.stageFolder) / "go-stop";
        while (!std::filesystem::exists(stop)) {
            if (!std::filesystem::exists(plan_.stageFolder)) {
                return false;
            }
            WriteStageFile("holding", HoldFigures());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Written once more after the stop was seen, since the last figures from the loop can be
        // some 50 ms old.
        WriteStageFile("holding", HoldFigures());
        return true;
    }

    // "dropped logged-on-again first-drop-ns last-log-on-again-ns", wall-clock times.
    std::string HoldFigures() const {
        std::int64_t firstDrop = 0;
        std::int64_t lastLogOn = 0;
        for (const auto& worker : workers_) {
            // Zero stands for no drop, so it must not win the minimum: of 0, 900 and 700 the first
            // drop is 700. The latest log-on needs no such check, as zero never wins a maximum.
            const std::int64_t drop = worker->firstDropAt.load();
            if (drop != 0 && (firstDrop == 0 || drop < firstDrop)) {
                firstDrop = drop;
            }
            lastLogOn = std::max(lastLogOn, worker->lastLogOnAgainAt.load());
        }
        return std::to_string(Sum(&LoadWorker::dropped)) + " " +
               std::to_string(Sum(&LoadWorker::loggedOnAgain)) + " " + std::to_string(firstDrop) +
               " " + std::to_string(lastLogOn) + "\n";
    }

    // Counter is a template parameter so that counters of different types can share this code.
    // They are loaded one after another, so a sum taken while the workers run is not a snapshot of
    // one moment.
    template <typename Counter>
    std::uint64_t Sum(Counter LoadWorker::*counter) const {
        std::uint64_t sum = 0;
        for (const auto& worker : workers_) {
            sum += ((*worker).*counter).load();
        }
        return sum;
    }

    // Waits until the counter reaches its target; false on a failure or after the timeout.
    template <typename Counter>
    bool WaitFor(Counter LoadWorker::*counter, int target) const {
        // Each call sets its own deadline, so the timeout holds for one stage and not for the
        // whole run. The 1 ms polling also bounds how finely a stage's time is measured.
        const auto deadline = Clock::now() + std::chrono::seconds(plan_.timeoutSeconds);
        while (Sum(counter) < static_cast<std::uint64_t>(target)) {
            if (Sum(&LoadWorker::failures) > 0 || Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The share of one core that the hardest-working thread used while talking. Near 1, that
    // thread was itself saturated, and the figures may show the generator's limit rather than the
    // server's.
    double BusiestTalkingThread() const {
        double busiest = 0;
        for (const auto& worker : workers_) {
            busiest = std::max(busiest, worker->talkCpuSeconds.load());
        }
        return talkSeconds_ > 0 ? busiest / talkSeconds_ : 0;
    }

    // The generator's threads' CPU while talking, in cores.
    double TalkingCores() const {
        double total = 0;
        for (const auto& worker : workers_) {
            total += worker->talkCpuSeconds.load();
        }
        return talkSeconds_ > 0 ? total / talkSeconds_ : 0;
    }

    // Called after the threads are joined, because it reads the workers' latency vectors without a
    // lock.
    void Report(bool complete) const {
        std::vector<std::uint32_t> latencies;
        for (const auto& worker : workers_) {
            latencies.insert(latencies.end(), worker->latencies.begin(), worker->latencies.end());
        }
        const Percentiles latency = PercentilesOf(std::move(latencies));
        const auto deliveries = Sum(&LoadWorker::deliveries);
        const std::uint64_t expected = ExpectedDeliveries();
        // The difference of two probes leaves out the CPU spent on log-on and seating. At 12 s for
        // 4 million deliveries, the report says 3 s per million.
        const double serverTalkCpu = talked_.cpuSeconds - seated_.cpuSeconds;
        const double idleBytesPerClient =
            1024.0 * static_cast<double>(idle_.residentKiB - base_.residentKiB) / plan_.clients;

        std::printf("%s: %d clients, rooms of %d, %d lines each, %s, %zu generator threads\n",
                    plan_.protocol.c_str(), plan_.clients, plan_.roomSize, plan_.lines,
                    Pace().c_str(), workers_.size());
        std::printf("log-on %.2f s (%.0f/s); seating %.2f s (server CPU %.2f s); talk %.2f s\n",
                    logOnSeconds_, plan_.clients / logOnSeconds_, seatSeconds_,
                    seated_.cpuSeconds - idle_.cpuSeconds, talkSeconds_);
        std::printf(
            "deliveries %llu of %llu: %.0f/s; latency p50 %.0f us, p99 %.0f us, max %.0f us\n",
            static_cast<unsigned long long>(deliveries), static_cast<unsigned long long>(expected),
            talkSeconds_ > 0 ? deliveries / talkSeconds_ : 0.0, latency.p50, latency.p99,
            latency.max);
        std::printf("server CPU while talking %.2f s (%.2f s per million deliveries)\n",
                    serverTalkCpu, deliveries ? serverTalkCpu * 1e6 / deliveries : 0.0);
        std::printf(
            "server memory: %lld KiB at start, %lld KiB idle (%.0f bytes per client), "
            "peak %lld KiB after seating, %lld KiB at the end\n",
            static_cast<long long>(base_.residentKiB), static_cast<long long>(idle_.residentKiB),
            idleBytesPerClient, static_cast<long long>(seated_.peakResidentKiB),
            static_cast<long long>(talked_.peakResidentKiB));
        std::printf(
            "generator CPU %.2f s; while talking %.2f cores, the busiest thread %.2f of one\n",
            ownCpuSeconds_, TalkingCores(), BusiestTalkingThread());
        std::printf("failures %llu%s\n",
                    static_cast<unsigned long long>(Sum(&LoadWorker::failures)),
                    complete ? "" : " (stopped before the end)");
        // Repeats the results as key=value pairs on one line, for a program to read. Here
        // complete=1 also needs every expected delivery, which the exit status does not compare.
        std::printf(
            "figures logons_per_s=%.0f seat_s=%.3f deliveries_per_s=%.0f p50_us=%.0f "
            "p99_us=%.0f cpu_per_million=%.3f base_kib=%lld idle_kib=%lld seat_peak_kib=%lld "
            "peak_kib=%lld idle_bytes_per_client=%.0f generator_cores=%.2f generator_busiest=%.2f "
            "deliveries=%llu expected=%llu lost=%llu complete=%d\n",
            plan_.clients / logOnSeconds_, seatSeconds_,
            talkSeconds_ > 0 ? deliveries / talkSeconds_ : 0.0, latency.p50, latency.p99,
            deliveries ? serverTalkCpu * 1e6 / deliveries : 0.0,
            static_cast<long long>(base_.residentKiB), static_cast<long long>(idle_.residentKiB),
            static_cast<long long>(seated_.peakResidentKiB),
            static_cast<long long>(talked_.peakResidentKiB), idleBytesPerClient, TalkingCores(),
            BusiestTalkingThread(), static_cast<unsigned long long>(deliveries),
            static_cast<unsigned long long>(expected),
            static_cast<unsigned long long>(Sum(&LoadWorker::lost)),
            complete && deliveries == expected ? 1 : 0);
    }

    std::string Pace() const {
        return plan_.rate > 0 ? std::to_string(plan_.rate) + " lines/s per sender"
                              : std::to_string(plan_.window) + " lines in flight per sender";
    }

    // Every line reaches every other member of its room.
    std::uint64_t ExpectedDeliveries() const {
        std::uint64_t total = 0;
        for (int first = 0; first < plan_.clients; first += plan_.roomSize) {
            // The 64-bit type keeps the product from overflowing an int. Ten users in rooms of 4
            // with 100 lines each give 4 * 3 * 100 twice and 2 * 1 * 100 once, 2600 in all; a room
            // of one adds nothing.
            const std::uint64_t size = std::min(plan_.roomSize, plan_.clients - first);
            total += size * (size - 1) * static_cast<std::uint64_t>(plan_.lines);
        }
        return total;
    }

    LoadPlan plan_;
    // Written by the thread in Run() while the workers run, hence atomic. The workers are handed
    // this very object, so it must outlive their threads.
    std::atomic<LoadStage> stage_{LoadStage::kLogOn};
    std::vector<std::unique_ptr<LoadWorker>> workers_;
    std::vector<std::thread> threads_;
    // Probes of the server before log-on, after log-on, after seating and after talking; the
    // report works with their differences.
    ProcessFigures base_, idle_, seated_, talked_;
    double logOnSeconds_ = 0;
    double seatSeconds_ = 0;
    double talkSeconds_ = 0;
    double ownCpuSeconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto plan = ReadLoadPlan(argc, argv);
    if (!plan) {
        return 2;
    }
    const auto dialect = MakeDialect(plan->protocol);
    if (!dialect) {
        std::fprintf(stderr, "unknown protocol %s: tovrin or irc\n", plan->protocol.c_str());
        return 2;
    }
    RaiseFileLimit();
    // The workers are given the dialect by reference; it lives in main() and so outlasts the run.
    return LoadRun(*plan, *dialect).Run();
}
