/*
 * Collects memory and CPU figures: those of another process from the text under /proc, those of
 * the caller from system calls.
 */
#include "process_probe.h"

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::int64_t KiBField(const std::string& status, const std::string& key) {
    const auto at = status.find(key);
    // stoll skips the blanks after the key and stops at the unit, so "VmRSS:   5120 kB" gives
    // 5120.
    return at == std::string::npos ? 0 : std::stoll(status.substr(at + key.size()));
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}
}  // namespace

ProcessFigures ProbeProcess(int pid) {
    ProcessFigures figures;
    if (pid <= 0) {
        return figures;
    }
    const std::string folder = "/proc/" + std::to_string(pid);
    std::stringstream status;
    // A file that cannot be opened adds no characters, so the searches below find nothing and the
    // figures stay 0.
    status << std::ifstream(folder + "/status").rdbuf();
    figures.residentKiB = KiBField(status.str(), "VmRSS:");
    figures.peakResidentKiB = KiBField(status.str(), "VmHWM:");

    std::stringstream stat;
    stat << std::ifstream(folder + "/stat").rdbuf();
    const std::string line = stat.str();
    // The process name stands in parentheses and may itself hold blanks or ')', so only the last
    // ')' marks its end.
    const auto afterName = line.rfind(')');
    if (afterName != std::string::npos) {
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        std::istringstream fields(line.substr(afterName + 2));
        std::string skipped;
        for (int field = 3; field < 14; ++field) {
            fields >> skipped;
        }
        double user = 0;
        double system = 0;
        fields >> user >> system;
        // Both times are in clock ticks: at 100 ticks a second, 250 and 50 make 3 seconds.
        figures.cpuSeconds = (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return figures;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}
