// The X screen's size in millimetres, which gives every X client its dots per inch: a resize
// keeps the density the screen had, rounded to whole millimetres, so that no number of switches
// in any order wears it away.
#pragma once

#include <cstdint>
#include <optional>

namespace qozvar {

struct ScreenExtent {
  std::int64_t width = 0;  // pixels
  std::int64_t height = 0;
  std::int64_t width_mm = 0;
  std::int64_t height_mm = 0;
  friend bool operator==(const ScreenExtent&, const ScreenExtent&) = default;
};

// A screen of width x height pixels at the density of `reference`: each axis rounded to the
// nearest millimetre, never below 1 (the server refuses 0). An axis of the reference without a
// density (no pixels or no millimetres) counts as 96 dots per inch.
ScreenExtent AtDensityOf(const ScreenExtent& reference, std::int64_t width, std::int64_t height);

// The reference whose density a resize keeps: `kept` while the screen is still at it (its
// millimetres are what AtDensityOf(kept) gives its pixels), else the screen as it is, since
// someone else has set its millimetres meanwhile. Computing each size from the reference rather
// than from the last size keeps rounding errors from adding up.
ScreenExtent DensityReference(const std::optional<ScreenExtent>& kept, const ScreenExtent& screen);

}  // namespace qozvar
