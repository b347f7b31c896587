// The outputs of a wlroots compositor: the heads of its output-management protocol, made whole
// with what the wl_output and xdg_output globals of the same names say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/wayland_outputs.h"

namespace qozvar::wlroots {

// What the wl_output and xdg_output of one output say about it.
struct NamedOutput {
  std::string name;
  std::int32_t pixel_width = 0;  // the current mode, before the transform
  std::int32_t pixel_height = 0;
  std::int32_t refresh_millihertz = 0;
  std::int32_t transform = 0;
  std::int32_t integer_scale = 1;  // wl_output rounds a fractional scale up
  std::int32_t logical_x = 0;      // xdg_output; wl_output's own position is always 0,0
  std::int32_t logical_y = 0;
  std::int32_t logical_width = 0;  // 0: not known
};

// The heads as they really are. sway 1.7 reports every output that runs a size outside its
// mode list (its headless and nested outputs always do) as a disabled head with one 0x0 mode
// and no position or scale. A head counts as enabled when the compositor says so or when an
// output of the same name exists; such an output's current size and rate become the head's one
// (custom) mode, and its position, scale and transform come from wl_output and xdg_output.
std::vector<wayland::Output> ResolveHeads(std::vector<wayland::Output> heads,
                                          const std::vector<NamedOutput>& outputs);

}  // namespace qozvar::wlroots
