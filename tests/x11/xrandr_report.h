// What `xrandr --current` prints, read back into values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qozvar {

struct XrandrMode {
  std::string name;
  std::int64_t width = 0;  // from the name's leading "WxH"
  std::int64_t height = 0;
  double refresh_hz = 0;  // as printed, two decimals
  bool current = false;
};

struct XrandrOutput {
  std::string name;
  bool has_geometry = false;  // "WxH+X+Y" follows the connection state
  std::int64_t width = 0, height = 0, x = 0, y = 0;
  std::vector<XrandrMode> modes;
};

struct XrandrReport {
  std::int64_t screen_width = 0;
  std::int64_t screen_height = 0;
  std::vector<XrandrOutput> outputs;

  const XrandrOutput* Find(const std::string& name) const;
};

// Grammar, line by line:
//   "Screen " n ": minimum " w " x " h ", current " W " x " H ", maximum " ...
//   NAME " " ("connected" | "disconnected" | "unknown connection") [" primary"]
//       [" " W "x" H "+" X "+" Y] ...
//   "   " MODE-NAME (" "+ RATE ["*" | " "] ["+" | " "])+
XrandrReport ParseXrandrReport(const std::string& text);

}  // namespace qozvar
