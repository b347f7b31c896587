/*
 * Turns xrandr's verbose text into outputs with their modes, and builds from them the menu titles
 * the tests expect. The parser goes through the text once and carries the dot clock, the flags and
 * the horizontal total from line to line, because a mode's refresh rate can be worked out only at
 * its vertical line. The lookups return pointers into the list or output they are given, which
 * must therefore outlive the result.
 */
#include "xrandr_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

namespace qozvar::e2e {

// output: NAME ("connected" | "disconnected") [" primary"] [" " W "x" H "+" X "+" Y] ...
// mode:   "  " NAME " (0x" ID ")" ws CLOCK "MHz" FLAGS...
// then:   ws "h: width" ws W ... "total" ws HTOTAL ...
//         ws "v: height" ws H ... "total" ws VTOTAL ...
std::vector<XrandrOutput> ParseXrandrVerbose(const std::string& text) {
  static const std::regex output_line(
      R"(^(\S+) (connected|disconnected)( primary)?( (\d+)x(\d+)\+\d+\+\d+)?.*)");
  static const std::regex mode_line(R"(^  (\S+) \(0x[0-9a-f]+\)\s+([0-9.]+)MHz(.*)$)");
  static const std::regex h_line(R"(^\s+h: width\s+(\d+).*total\s+(\d+).*)");
  static const std::regex v_line(R"(^\s+v: height\s+(\d+).*total\s+(\d+).*)");

  std::vector<XrandrOutput> outputs;
  std::istringstream lines(text);
  std::string line;
  double clock_mhz = 0;
  std::string flags;
  long htotal = 0;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, output_line)) {
      XrandrOutput output;
      output.name = match[1];
      output.active = match[4].matched;
      // A connected output that is switched off shows no geometry and keeps a size of 0x0.
      if (output.active) {
        output.width = std::stol(match[5]);
        output.height = std::stol(match[6]);
      }
      outputs.push_back(output);
    } else if (outputs.empty()) {
      // Skips what precedes the first output, such as the screen's own header line; back() on an
      // empty list would be undefined.
      continue;
    } else if (std::regex_match(line, match, mode_line)) {
      XrandrMode mode;
      mode.name = match[1];
      clock_mhz = std::stod(match[2]);
      flags = match[3];
      mode.current = flags.find("*current") != std::string::npos;
      outputs.back().modes.push_back(mode);
    } else if (outputs.back().modes.empty()) {
      continue;
    } else if (std::regex_match(line, match, h_line)) {
      outputs.back().modes.back().width = std::stol(match[1]);
      htotal = std::stol(match[2]);
    } else if (std::regex_match(line, match, v_line)) {
      XrandrMode& mode = outputs.back().modes.back();
      mode.height = std::stol(match[1]);
      double vtotal = std::stod(match[2]);
      // A double-scanned mode draws each line twice, so a frame takes twice the lines; an
      // interlaced one draws half of them per field.
      if (flags.find("DoubleScan") != std::string::npos) vtotal *= 2;
      if (flags.find("Interlace") != std::string::npos) vtotal /= 2;
      if (htotal > 0 && vtotal > 0) {
        // For example, 148.5 MHz with totals of 2200 and 1125 gives 148500000 / 2475000 = 60 Hz.
        mode.refresh_hz = clock_mhz * 1e6 / (static_cast<double>(htotal) * vtotal);
      }
    }
  }
  return outputs;
}

const XrandrMode* XrandrOutput::CurrentMode() const {
  for (const XrandrMode& mode : modes) {
    if (mode.current) return &mode;
  }
  return nullptr;
}

const XrandrOutput* FindOutput(const std::vector<XrandrOutput>& outputs, const std::string& name) {
  for (const XrandrOutput& output : outputs) {
    if (output.name == name) return &output;
  }
  return nullptr;
}

namespace {

std::string WholeHertzTitle(const XrandrMode& mode) {
  long rate = std::lround(mode.refresh_hz);
  if (rate < 1) rate = 60;
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " - Native @ " +
         std::to_string(rate) + " Hz";
}

}  // namespace

const XrandrMode* LastModeNotCurrent(const XrandrOutput& output) {
  const XrandrMode* other = nullptr;
  for (const XrandrMode& mode : output.modes) {
    if (!mode.current) other = &mode;
  }
  return other;
}

std::string MenuTitleOf(const XrandrOutput& output, const XrandrMode& mode) {
  const std::string title = WholeHertzTitle(mode);
  // The count includes the mode itself, so a twin makes it 2. Rates of 59.94 and 60.00 at one size
  // both round to 60 and are then told apart by their decimals.
  const auto alike =
      std::count_if(output.modes.begin(), output.modes.end(),
                    [&](const XrandrMode& m) { return WholeHertzTitle(m) == title; });
  // A mode whose rate was never worked out keeps the whole-hertz title, as two decimals would show
  // 0.00.
  if (alike < 2 || !(mode.refresh_hz > 0)) return title;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", mode.refresh_hz);
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " - Native @ " + rate +
         " Hz";
}

}  // namespace qozvar::e2e
