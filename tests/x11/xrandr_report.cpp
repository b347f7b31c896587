/*
 * Turns xrandr's text output into values, one line at a time. The start of a line decides its
 * kind: "Screen " gives the screen size, a leading space gives modes, and other non-empty lines
 * open a new output. Mode lines carry no output name, so they go to the output added last, and
 * line order matters.
 */
#include "x11/xrandr_report.h"

#include <cstdio>
#include <sstream>

namespace qozvar {

namespace {

void ParseOutputLine(const std::string& line, XrandrReport& report) {
  std::istringstream words(line);
  XrandrOutput output;
  words >> output.name;
  std::string word;
  while (words >> word) {
    long long width = 0, height = 0, x = 0, y = 0;
    char tail = 0;
    // A result of 4 means the word ended right after Y, as in 1920x1080+0+0; a trailing character
    // would fill tail and make it 5.
    if (std::sscanf(word.c_str(), "%lldx%lld+%lld+%lld%c", &width, &height, &x, &y, &tail) == 4) {
      output.has_geometry = true;
      output.width = width;
      output.height = height;
      output.x = x;
      output.y = y;
      break;
    }
  }
  report.outputs.push_back(output);
}

void ParseModeLine(const std::string& line, XrandrOutput& output) {
  std::istringstream words(line);
  std::string name;
  words >> name;
  long long width = 0, height = 0;
  std::sscanf(name.c_str(), "%lldx%lld", &width, &height);
  std::string rate;
  while (words >> rate) {
    if (rate == "+") continue;  // the preferred mark, apart when the mode is not current
    XrandrMode mode{name, width, height, 0, rate.find('*') != std::string::npos};
    // strtod stops at the marks, so 60.00*+ gives 60.
    mode.refresh_hz = std::strtod(rate.c_str(), nullptr);
    output.modes.push_back(mode);
  }
}

}  // namespace

// The pointer refers into outputs, so it is valid only while that vector is unchanged.
const XrandrOutput* XrandrReport::Find(const std::string& name) const {
  for (const XrandrOutput& output : outputs) {
    if (output.name == name) return &output;
  }
  return nullptr;
}

XrandrReport ParseXrandrReport(const std::string& text) {
  XrandrReport report;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Screen ")) {
      long long width = 0, height = 0;
      const auto at = line.find("current ");
      if (at != std::string::npos &&
          std::sscanf(line.c_str() + at, "current %lld x %lld", &width, &height) == 2) {
        report.screen_width = width;
        report.screen_height = height;
      }
    } else if (line.starts_with(" ")) {
      if (!report.outputs.empty()) ParseModeLine(line, report.outputs.back());
    } else if (!line.empty()) {
      ParseOutputLine(line, report);
    }
  }
  return report;
}

}  // namespace qozvar
