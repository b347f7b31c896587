// The outputs of a wlroots compositor as plain values: the heads of its output-management
// protocol and the wl_output/xdg_output globals of the same names, and the one view of them
// that the rest of the back end uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qozvar::wlroots {

struct HeadMode {
  std::int32_t width = 0;  // pixels
  std::int32_t height = 0;
  std::int32_t refresh_mhz = 0;  // 0: unknown
  bool preferred = false;
  // A size the compositor runs that is none of its listed modes: set as a custom mode.
  bool custom = false;
  friend bool operator==(const HeadMode&, const HeadMode&) = default;
};

struct OutputHead {
  std::string name;  // the connector: "DP-1", "HEADLESS-1"
  std::string description;
  std::string make;
  std::string model;
  std::string serial;
  bool enabled = false;
  std::int32_t x = 0;  // layout position, logical pixels
  std::int32_t y = 0;
  double scale = 1;
  std::int32_t transform = 0;  // wl_output.transform
  std::vector<HeadMode> modes;
  std::optional<std::size_t> current_mode;  // index into modes
};

// What the wl_output and xdg_output of one output say about it.
struct NamedOutput {
  std::string name;
  std::int32_t pixel_width = 0;  // the current mode, before the transform
  std::int32_t pixel_height = 0;
  std::int32_t refresh_mhz = 0;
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
std::vector<OutputHead> ResolveHeads(std::vector<OutputHead> heads,
                                     const std::vector<NamedOutput>& outputs);

// The head's current mode, or null.
const HeadMode* CurrentMode(const OutputHead& head);

}  // namespace qozvar::wlroots
