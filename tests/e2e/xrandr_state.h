// What the X server offers, as `xrandr --current --verbose` prints it: the reference the
// program's menu is checked against.
#pragma once

#include <string>
#include <vector>

namespace qozvar::e2e {

struct XrandrMode {
  std::string name;
  long width = 0;
  long height = 0;
  double refresh_hz = 0;  // from the dot clock and the totals, as xrandr computes it
  bool current = false;
};

struct XrandrOutput {
  std::string name;
  bool active = false;  // driven by a CRTC (the header shows a geometry)
  long width = 0;
  long height = 0;
  std::vector<XrandrMode> modes;

  const XrandrMode* CurrentMode() const;
};

std::vector<XrandrOutput> ParseXrandrVerbose(const std::string& text);
const XrandrOutput* FindOutput(const std::vector<XrandrOutput>& outputs, const std::string& name);

// The title a menu shows for a mode of `output`: points equal pixels there, so every mode is
// Native; the rate is rounded half away from zero, and a rate below 1 Hz reads as 60 Hz. Where
// another mode of the output would have the same title, the rate has two decimals.
std::string MenuTitleOf(const XrandrOutput& output, const XrandrMode& mode);
// The last mode of the output that is not its current one; null when there is none.
const XrandrMode* LastModeNotCurrent(const XrandrOutput& output);

}  // namespace qozvar::e2e
