// Timing two ways of doing the same thing, one run of each in turn, so that both see the same
// moments of a noisy machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qozvar::bench {

struct PairedSamples {
  std::vector<double> a_ms;
  std::vector<double> b_ms;
};

// One timed run in milliseconds, negative when it failed; `goes_first` tells the run whether it
// is the first of its pair.
using TimedRun = std::function<double(bool goes_first)>;

// `runs` pairs; who goes first changes every pair, or `a` always goes first when two runs
// that switch between two states must each really switch. nullopt as soon as a run fails.
enum class PairOrder { kSwapped, kAFirst };
std::optional<PairedSamples> RunAlternately(int runs, const TimedRun& a, const TimedRun& b,
                                            PairOrder order = PairOrder::kSwapped);

// key=value lines: median_<a>_ms, median_<b>_ms, p95_<a>_ms, p95_<b>_ms, ratio (median a / b).
void PrintPairedSummary(const PairedSamples& samples, const std::string& a_name,
                        const std::string& b_name);

}  // namespace qozvar::bench
