// The refresh rate of a RandR mode, computed from its timings the way xrandr shows it.
#pragma once

#include <cstdint>

namespace qozvar {

struct ModeTiming {
  std::uint64_t dot_clock_hz = 0;
  std::uint32_t h_total = 0;
  std::uint32_t v_total = 0;
  bool double_scan = false;  // every line is sent twice
  bool interlace = false;    // a frame is two fields of half the lines
};

// Hertz; 0 when a total is 0.
double RefreshRateOf(const ModeTiming& timing);

}  // namespace qozvar
