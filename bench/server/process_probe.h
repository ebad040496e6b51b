#pragma once

#include <cstdint>

// What /proc tells of another process: memory in KiB, CPU time in seconds.
struct ProcessFigures {
    std::int64_t residentKiB = 0;
    std::int64_t peakResidentKiB = 0;
    double cpuSeconds = 0;
};

// All zero when the process is gone or pid is 0.
ProcessFigures ProbeProcess(int pid);
// The calling thread's own CPU time.
double ThreadCpuSeconds();
// The whole calling process's CPU time.
double OwnCpuSeconds();
