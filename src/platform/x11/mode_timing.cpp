/*
 * Divides the dot clock by the dots of one pass over the screen.
 */
#include "platform/x11/mode_timing.h"

namespace qozvar {

double RefreshRateOf(const ModeTiming& timing) {
  // A double, so that halving an odd total keeps the fraction: 1125 interlaced becomes 562.5.
  double v_total = timing.v_total;
  if (timing.double_scan) v_total *= 2;
  if (timing.interlace) v_total /= 2;
  if (timing.h_total == 0 || v_total == 0) return 0;
  return static_cast<double>(timing.dot_clock_hz) / (static_cast<double>(timing.h_total) * v_total);
}

}  // namespace qozvar
