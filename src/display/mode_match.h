// When two descriptions of a mode stand for the same mode. Rates come from different sources
// (the services, two-decimal text in the recent-modes file), so they match within 0.1 Hz.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qozvar {

inline bool RefreshRatesMatch(double a_hz, double b_hz) { return std::fabs(a_hz - b_hz) < 0.1; }

// Width, height and pixel width equal, rates within 0.1 Hz; the pixel height is not compared.
inline bool SameModeSize(std::int64_t a_width, std::int64_t a_height, std::int64_t a_pixel_width,
                         double a_hz, std::int64_t b_width, std::int64_t b_height,
                         std::int64_t b_pixel_width, double b_hz) {
  return a_width == b_width && a_height == b_height && a_pixel_width == b_pixel_width &&
         RefreshRatesMatch(a_hz, b_hz);
}

// How a listed mode may face a recorded one: as recorded, or a quarter turned (a display turned,
// or turned back, since the mode was recorded lists it with width and height swapped). A match
// as recorded is looked for first.
enum class Facing { kAsRecorded, kTurned };
inline constexpr Facing kFacings[] = {Facing::kAsRecorded, Facing::kTurned};

// SameModeSize of a listed mode and a recorded one; kTurned compares the listed width with the
// recorded height and the listed pixel height with the recorded pixel width, so that an entry
// seeded without its pixel height matches too.
inline bool SameModeSizeFacing(Facing facing, std::int64_t listed_width, std::int64_t listed_height,
                               std::int64_t listed_pixel_width, std::int64_t listed_pixel_height,
                               double listed_hz, std::int64_t width, std::int64_t height,
                               std::int64_t pixel_width, double hz) {
  if (facing == Facing::kAsRecorded) {
    return SameModeSize(listed_width, listed_height, listed_pixel_width, listed_hz, width, height,
                        pixel_width, hz);
  }
  return SameModeSize(listed_height, listed_width, listed_pixel_height, listed_hz, width, height,
                      pixel_width, hz);
}

// Picks, among the candidates offered in order that match a target (SameModeSize, label),
// the one whose rate is nearest the target's: an exact rate first, and the first offered of
// equally near ones. Rates that merely lie within 0.1 Hz of each other (59.94 and 60.00) are
// different modes, and the one remembered must be the one found.
class NearestRate {
 public:
  explicit NearestRate(double target_hz) : target_hz_(target_hz) {}
  // True when a matching candidate with this rate is the best so far.
  bool Improves(double candidate_hz) {
    const double distance = std::fabs(candidate_hz - target_hz_);
    if (!(distance < best_distance_)) return false;
    best_distance_ = distance;
    return true;
  }

 private:
  double target_hz_;
  double best_distance_ = std::numeric_limits<double>::infinity();
};

}  // namespace qozvar
