#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

/** The process's peak resident memory (Linux), for the benchmarks' counters. */
namespace PeakMemory
{

/** Lets the next reading cover only what follows (clear_refs 5 resets VmHWM).
    Memory freed before is handed back to the system first, so that pages the
    allocator kept from earlier work do not count as this work's. */
inline void reset()
{
    malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** VmHWM in MB. */
inline double megabytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1000.0;   // kB
    return 0.0;
}

} // namespace PeakMemory
