// Starting and timing the programs a benchmark compares, without a shell in between.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qozvar::bench {

// Seconds on the monotonic clock.
double NowSeconds();

// Starts `args` (looked up in PATH) with the caller's environment; its output goes to
// /dev/null. -1 when it cannot be started.
pid_t StartQuietly(const std::vector<std::string>& args);
// Waits for `pid` to end; its exit status, or -1 when it did not exit normally.
int WaitForExit(pid_t pid);
// Starts `args` and waits for it: the exit status, or -1.
int RunQuietly(const std::vector<std::string>& args);
// SIGTERM, then waits; SIGKILL when it is still there after `grace_seconds`.
void Terminate(pid_t pid, double grace_seconds = 5);

// Sleeps for `seconds` (restarted after signals).
void SleepSeconds(double seconds);

}  // namespace qozvar::bench
