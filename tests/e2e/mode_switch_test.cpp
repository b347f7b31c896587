// Choosing a mode in the menu, as a shell sends it over D-Bus.

#include <cmath>
#include <cstdio>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// A mode of the output other than its current one, with a different size.
XrandrMode OtherModeOf(const XrandrOutput& output) {
  // With no current mode, the first listed mode is taken; a mode that differs only in refresh rate
  // is passed over.
  const XrandrMode* current = output.CurrentMode();
  for (const XrandrMode& mode : output.modes) {
    if (current == nullptr || mode.width != current->width || mode.height != current->height) {
      return mode;
    }
  }
  // This marks the test failed but does not end it, so the caller goes on with an empty mode.
  ADD_FAILURE() << output.name << " offers one size only";
  return {};
}

// The size is written twice and the rate rounded to two decimals: 800x600 at 60.317 Hz gives
// 800|600|800|600|Native|60.32.
std::string RecentModeValue(const XrandrMode& mode) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", mode.refresh_hz);
  const std::string w = std::to_string(mode.width);
  const std::string h = std::to_string(mode.height);
  return w + "|" + h + "|" + w + "|" + h + "|Native|" + rate;
}

TEST_F(EndToEnd, ChoosingAModeSwitchesTheDisplayAndPutsItAtTheHeadOfTheRecentModes) {
  StartDesktop();
  Launch();
  // A copy taken before the switch, so its current mode is still the old one when the second
  // recent entry is checked.
  const XrandrOutput before = *FindOutput(Outputs(), "DUMMY1");
  const XrandrMode target = OtherModeOf(before);
  const std::string title = MenuTitleOf(before, target);

  Choose({"DUMMY1", title.c_str()});
  // Unless the mode is kept, it reverts after the countdown and is not recorded.
  KeepNewMode();

  EXPECT_TRUE(WaitUntil([&] {
    const auto outputs = Outputs();
    const XrandrOutput* output = FindOutput(outputs, "DUMMY1");
    return output && output->active && output->width == target.width &&
           output->height == target.height;
  })) << desktop_->Xrandr({"--current"});
  std::optional<DisplaySubmenu> submenu;
  EXPECT_TRUE(WaitUntil([&] {
    submenu = SubmenuOf("DUMMY1");
    return submenu && !submenu->recent.empty() && submenu->recent[0].title == title;
  })) << MenuDump();
  // The wait above only notes a timeout; this stops the test before an empty submenu is
  // dereferenced.
  ASSERT_TRUE(submenu.has_value());
  ASSERT_EQ(submenu->recent.size(), 2u);
  EXPECT_EQ(submenu->recent[0], (ModeItem{title, true}));
  EXPECT_EQ(submenu->recent[1], (ModeItem{MenuTitleOf(before, *before.CurrentMode()), false}));

  const std::string saved = ReadFile(RecentModesFile());
  // The closing newline makes the whole value match, so a count of 20 would not pass for 2.
  EXPECT_NE(saved.find("mode_1 = " + RecentModeValue(target) + "\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("count = 2\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace qozvar::e2e
