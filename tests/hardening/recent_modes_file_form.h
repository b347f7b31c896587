// Checks a recent-modes file against the one form a save writes.
#pragma once

#include <string>

namespace qozvar::testing {

// "" when the content is in the written form, else the first line that is not, with why:
//   file  = BOM LF { group }
//   group = "[Recent_" key "]" LF { "mode_" n " = " int "|" int "|" int "|" int "|" label "|"
//           rate LF } "count = " count LF
// where n runs 1, 2, ... up to count (at most 4), a label holds no "|" and a rate has two
// decimals or is +Infinity, -Infinity or NaN.
std::string RecentModesFileFault(const std::string& content);

}  // namespace qozvar::testing
