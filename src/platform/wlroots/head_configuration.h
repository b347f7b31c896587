// The whole configuration that a change sends: every head, enabled as it is (the switched ones
// with their new mode and scale, the neighbours that move with their edge at new positions),
// and disabled only when it is off already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wlroots/output_heads.h"

namespace qozvar::wlroots {

struct HeadChange {
  std::size_t head = 0;  // index into the heads
  HeadMode mode;         // one of the head's modes (or a custom size)
  double scale = 1;
};

struct HeadSetting {
  std::size_t head = 0;
  bool enabled = false;
  HeadMode mode;  // enabled heads: a listed mode, or a custom one when mode.custom
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1;
  std::int32_t transform = 0;
};

// One setting per head, in the heads' order; nullopt when a change names no head or a head
// that is off, or when the layout cannot be planned.
std::optional<std::vector<HeadSetting>> PlanConfiguration(const std::vector<OutputHead>& heads,
                                                          const std::vector<HeadChange>& changes);

}  // namespace qozvar::wlroots
