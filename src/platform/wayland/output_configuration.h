// The whole configuration that a change sends: every output as it is, the switched ones with
// their new mode and scale, and the neighbours beside their right or bottom edge moved with it,
// in the compositor's logical coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wayland/wayland_outputs.h"

namespace qozvar::wayland {

struct OutputSwitch {
  std::size_t output = 0;  // index into the outputs
  OutputMode mode;         // one of the output's modes (or a custom size)
  double scale = 1;
};

struct OutputSetting {
  std::size_t output = 0;
  bool enabled = false;   // as the output is: a change never turns one on or off
  bool switched = false;  // takes a new mode and scale
  OutputMode mode;        // enabled outputs: the mode to run
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1;
  std::int32_t transform = 0;
};

// One setting per output, in the outputs' order; nullopt when a switch names no output or one
// that is off, when an enabled output runs no mode it could be kept at, or when the layout
// cannot be planned.
std::optional<std::vector<OutputSetting>> PlanConfiguration(
    const std::vector<Output>& outputs, const std::vector<OutputSwitch>& switches);

}  // namespace qozvar::wayland
