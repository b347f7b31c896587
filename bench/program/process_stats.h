// What the kernel counts for a running process: resident memory, CPU time, context switches.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace qozvar::bench {

// VmRSS in KiB; nullopt when the process is gone.
std::optional<std::int64_t> ResidentKib(pid_t pid);
// User plus system CPU time of all its threads, in milliseconds; nullopt when gone.
std::optional<double> CpuMilliseconds(pid_t pid);
// Voluntary plus involuntary context switches summed over every thread alive now: each one
// is a wake-up or a preemption. nullopt when gone.
std::optional<std::int64_t> ContextSwitches(pid_t pid);

}  // namespace qozvar::bench
