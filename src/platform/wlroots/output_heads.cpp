#include "platform/wlroots/output_heads.h"

#include <algorithm>
#include <cmath>

#include "platform/display_rules/layout_planner.h"

namespace qozvar::wlroots {

using wayland::CurrentMode;
using wayland::Output;
using wayland::OutputMode;

namespace {

const NamedOutput* FindOutput(const std::vector<NamedOutput>& outputs, const std::string& name) {
  const auto found =
      std::find_if(outputs.begin(), outputs.end(),
                   [&name](const NamedOutput& output) { return output.name == name; });
  return found != outputs.end() ? &*found : nullptr;
}

// Pixels per logical pixel, from the logical width that xdg_output gives; wl_output's integer
// scale when xdg_output has not said.
double ScaleOf(const NamedOutput& output) {
  const std::int32_t across =
      TransformSwapsWidthAndHeight(output.transform) ? output.pixel_height : output.pixel_width;
  if (output.logical_width > 0 && across > 0) {
    return static_cast<double>(across) / output.logical_width;
  }
  return output.integer_scale > 0 ? output.integer_scale : 1;
}

// Takes the output's running size as the head's current mode: the listed mode of that size and
// rate when there is one, else a custom mode. Modes without a size are dropped.
void TakeRunningMode(Output& head, const NamedOutput& output) {
  std::erase_if(head.modes, [](const OutputMode& mode) {
    return mode.pixel_width < 1 || mode.pixel_height < 1;
  });
  const OutputMode running{output.pixel_width, output.pixel_height, output.refresh_millihertz,
                           true};
  const auto listed = std::find_if(head.modes.begin(), head.modes.end(), [&](const OutputMode& m) {
    return m.pixel_width == running.pixel_width && m.pixel_height == running.pixel_height &&
           m.refresh_millihertz == running.refresh_millihertz;
  });
  if (listed == head.modes.end()) {
    head.modes.push_back(running);
    head.current_mode = head.modes.size() - 1;
  } else {
    head.current_mode = static_cast<std::size_t>(listed - head.modes.begin());
  }
  head.x = output.logical_x;
  head.y = output.logical_y;
  head.scale = ScaleOf(output);
  head.transform = output.transform;
}

}  // namespace

std::vector<Output> ResolveHeads(std::vector<Output> heads,
                                 const std::vector<NamedOutput>& outputs) {
  for (Output& head : heads) {
    const NamedOutput* output = FindOutput(outputs, head.connector);
    if (output == nullptr) continue;
    const OutputMode* current = CurrentMode(head);
    const bool reported_whole =
        head.enabled && current != nullptr && current->pixel_width > 0 && current->pixel_height > 0;
    head.enabled = true;
    if (!reported_whole && output->pixel_width > 0 && output->pixel_height > 0) {
      TakeRunningMode(head, *output);
    }
  }
  return heads;
}

}  // namespace qozvar::wlroots
