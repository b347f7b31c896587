// When two descriptions of a mode stand for the same mode. Rates come from different sources
// (the services, two-decimal text in the recent-modes file), so they match within 0.1 Hz.
#pragma once

#include <cmath>
#include <cstdint>

namespace qozvar {

inline bool RefreshRatesMatch(double a_hz, double b_hz) { return std::fabs(a_hz - b_hz) < 0.1; }

// Width, height and pixel width equal, rates within 0.1 Hz; the pixel height is not compared.
inline bool SameModeSize(std::int64_t a_width, std::int64_t a_height, std::int64_t a_pixel_width,
                         double a_hz, std::int64_t b_width, std::int64_t b_height,
                         std::int64_t b_pixel_width, double b_hz) {
  return a_width == b_width && a_height == b_height && a_pixel_width == b_pixel_width &&
         RefreshRatesMatch(a_hz, b_hz);
}

}  // namespace qozvar
