// A recent-modes file with a group for each of 100,000 display ids.
#include <string>

#include "damaged_file_run.h"

namespace qozvar::testing {
namespace {

using HugeRecentModesFile = DamagedFileRun;

TEST_F(HugeRecentModesFile, OfAHundredThousandGroupsStillStartsShowsItsMenuAndSaves) {
  std::string content = "\xEF\xBB\xBF\n";
  for (int id = 0; id < 100000; ++id) {
    content += "[Recent_" + std::to_string(id) + "]\nmode_1 = 1352|878|2704|1756|HiDPI|0.00\n";
    content += "count = 1\n";
  }
  StartShowAndShutDown(content);
}

}  // namespace
}  // namespace qozvar::testing
