// Mutter's modes at their scales, as a person sees them on a turned logical monitor.
#include "platform/gnome/scaled_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qozvar::mutter {
namespace {

// Checks that width and height trade places on a logical monitor turned by a quarter, while each
// mode's key keeps the untouched pixel size. Every mode is flattened to its shown size and key, so
// one comparison covers order, size and identity.
std::vector<std::string> Sizes(const ModeArray& modes) {
  std::vector<std::string> sizes;
  for (const ModeHandle& mode : modes) {
    sizes.push_back(std::to_string(mode->Width()) + "x" + std::to_string(mode->Height()) + " " +
                    mode->Key());
  }
  return sizes;
}

TEST(ScaledModes, ATurnedLogicalMonitorShowsItsModesTurned) {
  Monitor monitor;
  monitor.modes = {{"3840x2160@60", 3840, 2160, 60, {1, 2}, true},
                   {"1920x1080@60", 1920, 1080, 60, {1}, false}};
  // Transforms 1 and 7 swap the sides, 0 and 2 do not. At scale 2 and transform 1, 3840x2160 is
  // halved to 1920x1080 and then shown as 1080x1920.
  const struct {
    std::uint32_t transform;
    std::vector<std::string> sizes;
    std::string current;  // at scale 2
  } cases[] = {
      {0,
       {"3840x2160 3840x2160@60", "1920x1080 3840x2160@60", "1920x1080 1920x1080@60"},
       "1920x1080 3840x2160@60"},
      {1,
       {"2160x3840 3840x2160@60", "1080x1920 3840x2160@60", "1080x1920 1920x1080@60"},
       "1080x1920 3840x2160@60"},
      {2,
       {"3840x2160 3840x2160@60", "1920x1080 3840x2160@60", "1920x1080 1920x1080@60"},
       "1920x1080 3840x2160@60"},
      {7,
       {"2160x3840 3840x2160@60", "1080x1920 3840x2160@60", "1080x1920 1920x1080@60"},
       "1080x1920 3840x2160@60"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sizes(ScaledModes(monitor, c.transform)), c.sizes) << c.transform;
    EXPECT_EQ(Sizes({CurrentScaledMode(monitor, 2, c.transform)}),
              std::vector<std::string>{c.current})
        << c.transform;
  }
}

}  // namespace
}  // namespace qozvar::mutter
