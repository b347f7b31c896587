// Times two commands as whole processes, one run of each in turn, so that both see the same
// moments of a noisy machine.
//
// Usage: qozvar-alternate [--a-first] RUNS COMMAND_A... -- COMMAND_B...
//   --a-first  A always runs first, so that two commands that switch a display between two
//              states each really switch (by default who goes first changes every pair)
// Prints key=value lines: median_a_ms, median_b_ms, p95_a_ms, p95_b_ms, ratio (median a / b).
// Exit status 1 when a run fails, 2 on wrong usage.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "paired_runs.h"
#include "processes.h"

namespace {

using qozvar::bench::NowSeconds;
using qozvar::bench::RunQuietly;

// Milliseconds of one run; negative when the command failed.
double TimedRun(const std::vector<std::string>& command) {
  const double start = NowSeconds();
  const int status = RunQuietly(command);
  const double elapsed_ms = (NowSeconds() - start) * 1000;
  return status == 0 ? elapsed_ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool a_first = !args.empty() && args[0] == "--a-first";
  if (a_first) args.erase(args.begin());
  const auto separator = std::find(args.begin(), args.end(), "--");
  const int runs = args.empty() ? 0 : std::atoi(args[0].c_str());
  if (runs < 1 || separator == args.end() || separator == args.begin() + 1 ||
      separator + 1 == args.end()) {
    std::fputs("usage: qozvar-alternate [--a-first] RUNS COMMAND_A... -- COMMAND_B...\n", stderr);
    return 2;
  }
  const std::vector<std::string> a(args.begin() + 1, separator);
  const std::vector<std::string> b(separator + 1, args.end());

  // One untimed run each fills the page cache and the server's caches for both.
  if (TimedRun(a) < 0 || TimedRun(b) < 0) {
    std::fputs("qozvar-alternate: a command fails\n", stderr);
    return 1;
  }
  const auto samples = qozvar::bench::RunAlternately(
      runs, [&](bool) { return TimedRun(a); }, [&](bool) { return TimedRun(b); },
      a_first ? qozvar::bench::PairOrder::kAFirst : qozvar::bench::PairOrder::kSwapped);
  if (!samples) {
    std::fputs("qozvar-alternate: a command failed during the runs\n", stderr);
    return 1;
  }
  qozvar::bench::PrintPairedSummary(*samples, "a", "b");
  return 0;
}
