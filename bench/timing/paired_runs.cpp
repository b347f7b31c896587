/*
 * Times two callables in pairs and summarises them; samples are filed by side, not by running
 * order, so equal indexes belong to one pair.
 */
#include "paired_runs.h"

#include <cstdio>

#include "sample_stats.h"

namespace qozvar::bench {

std::optional<PairedSamples> RunAlternately(int runs, const TimedRun& a, const TimedRun& b,
                                            PairOrder order) {
  PairedSamples samples;
  for (int run = 0; run < runs; ++run) {
    // Under kSwapped, runs 0 and 2 start with a and run 1 with b.
    const bool a_first = order == PairOrder::kAFirst || run % 2 == 0;
    const double first = a_first ? a(true) : b(true);
    const double second = a_first ? b(false) : a(false);
    // Checked only after both halves have run; a failure also drops the pairs already collected.
    if (first < 0 || second < 0) return std::nullopt;
    samples.a_ms.push_back(a_first ? first : second);
    samples.b_ms.push_back(a_first ? second : first);
  }
  return samples;
}

void PrintPairedSummary(const PairedSamples& samples, const std::string& a_name,
                        const std::string& b_name) {
  const double median_a = Median(samples.a_ms);
  const double median_b = Median(samples.b_ms);
  // The ratio prints as 0.000 when b's median is 0, as with no samples.
  std::printf("median_%s_ms=%.3f\nmedian_%s_ms=%.3f\np95_%s_ms=%.3f\np95_%s_ms=%.3f\nratio=%.3f\n",
              a_name.c_str(), median_a, b_name.c_str(), median_b, a_name.c_str(),
              Percentile(samples.a_ms, 0.95), b_name.c_str(), Percentile(samples.b_ms, 0.95),
              median_b > 0 ? median_a / median_b : 0.0);
}

}  // namespace qozvar::bench
