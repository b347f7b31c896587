// What `qoz-var list` prints: every active display of the catalogue with its modes in menu
// order and its recent modes, as text for people or as JSON for scripts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/program_state.h"

namespace qozvar {

struct ListedMode {
  std::string title;  // as the menu shows it, in the program's language
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  double refresh_hz = 0.0;
  std::string label;  // Native, HiDPI or Scaled in English; another language's label as stored
  bool current = false;
};

struct ListedDisplay {
  std::int32_t id = 0;  // as in the recent-modes file's group names
  std::string name;
  std::string connector;
  bool builtin = false;
  std::vector<ListedMode> modes;   // menu order
  std::vector<ListedMode> recent;  // most recent first
};

// The displays of state.menu.display_list, as the last menu build saw them.
std::vector<ListedDisplay> DescribeDisplays(ProgramState& state);

// A mode's title as the menu titles the display's modes: with two decimals where two of
// `display_modes` share its whole-hertz title. For the recent modes, whose JSON carries no title;
// labels as ListedMode holds them, titled in the program's language.
std::string RecentModeTitle(const ProgramState& state, std::span<const ListedMode> display_modes,
                            const ListedMode& mode);

// One block per display: "NAME (CONNECTOR)", then a line per mode ("* " before the current
// one), then the recent modes under the menu's heading; blocks apart by an empty line.
// recent_heading: the menu's text for that section.
std::string ListingText(std::span<const ListedDisplay> displays, const std::string& recent_heading);
// {"displays":[{"id":N,"name":S,"connector":S,"builtin":B,"modes":[...],"recent":[...]}]}
// and a newline; numbers in the C locale's form whatever the user's.
std::string ListingJson(std::span<const ListedDisplay> displays);

}  // namespace qozvar
