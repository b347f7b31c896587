// A damaged recent-modes file never stops the program: it starts, shows its menu with every
// mode of the display, and the save at shutdown writes a well-formed file.
#include <cstdint>
#include <string>

#include "damaged_file_run.h"

namespace qozvar::testing {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// Bytes of every value, NULs included, from a fixed seed so that a failure repeats.
std::string BinaryNoise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct DamagedFile {
  const char* name;
  std::string content;
};

class DamagedRecentModesFile : public DamagedFileRun,
                               public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedRecentModesFile, StillStartsShowsEveryModeAndSavesAWellFormedFile) {
  StartShowAndShutDown(GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRecentModesFile,
    ::testing::Values(
        DamagedFile{"Truncated", kBom + std::string("\n[Recent_1]\nmode_1 = 1512|982|30")},
        DamagedFile{"Binary", BinaryNoise(4096)},
        DamagedFile{
            "HugeCount",
            "[Recent_1]\ncount = 99999999999999999999999\n"
            "mode_1 = 1512|982|3024|1964|HiDPI|0.00\nmode_5 = 1352|878|2704|1756|HiDPI|0\n"},
        DamagedFile{"MissingFields",
                    "[Recent_1]\ncount = 4\nmode_1 = 1512|982\nmode_2 = |||\nmode_3 = 1512\n"
                    "mode_4 = 1800|1169|3600|2338|HiDPI\n"},
        DamagedFile{"HostileLabels",
                    "[Recent_1]\ncount = 3\nmode_1 = 1512|982|3024|1964|&\tCmd+Q|0\n"
                    "mode_2 = 1512|982|3024|1964|\xE2\x80\xAE\x01\x7F|1e400\n"
                    "mode_3 = 1512|982|3024|1964|" +
                        std::string(4000, 'L') + "|NaN\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace qozvar::testing
