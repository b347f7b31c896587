/*
 * Walks the lines as a small state machine: modes_in_group is -1 between groups and counts the
 * modes inside one, so a header, mode or count line passes only where that state allows it. The
 * first fault found ends the check.
 */
#include "recent_modes_file_form.h"

#include <regex>
#include <sstream>

namespace qozvar::testing {

std::string RecentModesFileFault(const std::string& content) {
  static const std::regex kHeader(R"(\[Recent_[^\]\n]*\])");
  static const std::regex kMode(
      R"(mode_([1-4]) = -?\d+\|-?\d+\|-?\d+\|-?\d+\|[^|\n]*\|(-?\d+\.\d\d|\+Infinity|-Infinity|NaN))");
  static const std::regex kCount(R"(count = ([0-4]))");
  if (content.rfind("\xEF\xBB\xBF\n", 0) != 0) return "no BOM line at the start";
  // back() is defined here, as the content has at least the four bytes matched above.
  if (content.back() != '\n') return "the last line has no LF";

  std::istringstream lines(content.substr(4));
  std::string line;
  int modes_in_group = -1;  // -1: outside a group, or after its count
  for (int number = 2; std::getline(lines, line); ++number) {
    const std::string where =
        "line " + std::to_string(number) + " \"" + line.substr(0, 80) + "\": ";
    std::smatch match;
    if (std::regex_match(line, kHeader)) {
      if (modes_in_group != -1) return where + "group without count before it";
      modes_in_group = 0;
    } else if (std::regex_match(line, match, kMode)) {
      if (modes_in_group < 0) return where + "mode outside a group";
      // The counter steps before the comparison: mode_3 right after mode_1 compares 3 with 2 and
      // fails.
      if (std::stoi(match[1]) != ++modes_in_group) return where + "mode out of order";
    } else if (std::regex_match(line, match, kCount)) {
      if (modes_in_group < 0) return where + "count outside a group";
      if (std::stoi(match[1]) != modes_in_group) return where + "count differs from the modes";
      modes_in_group = -1;
    } else {
      return where + "not a header, a mode or a count";
    }
  }
  return modes_in_group == -1 ? "" : "the last group has no count";
}

}  // namespace qozvar::testing
