// The menu a shell reads over D-Bus, against what the X server offers.

#include <algorithm>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// Works on its own copy, so the caller's list keeps its order. Sorting drops order but keeps
// duplicates: a title listed twice still differs from one offered once.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST_F(EndToEnd, MenuListsEveryModeOfBothDisplaysWithTheCurrentOneChecked) {
  StartDesktop();
  Launch();
  const std::vector<XrandrOutput> outputs = Outputs();
  const std::optional<desktop::MenuNode> menu = Menu();
  ASSERT_TRUE(menu.has_value());

  std::vector<std::string> expected_top;
  for (const XrandrOutput& output : outputs) {
    // A switched-off output adds nothing to the expected labels, so an entry for it in the menu
    // would fail the exact comparison at the end.
    if (!output.active) continue;
    expected_top.push_back(output.name);
    SCOPED_TRACE(output.name);
    const desktop::MenuNode* item = desktop::FindByLabelPath(*menu, {output.name.c_str()});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->has_submenu);
    EXPECT_TRUE(item->has_icon) << "the display symbol";

    std::vector<std::string> offered;
    std::vector<std::string> current;
    for (const XrandrMode& mode : output.modes) {
      offered.push_back(MenuTitleOf(output, mode));
      if (mode.current) current.push_back(MenuTitleOf(output, mode));
    }
    // Must stop the test here, since `current[0]` is read further down.
    ASSERT_EQ(current.size(), 1u);

    const DisplaySubmenu submenu = SplitDisplaySubmenu(*item);
    std::vector<std::string> listed;
    std::vector<std::string> checked;
    for (const ModeItem& mode : submenu.modes) {
      listed.push_back(mode.title);
      if (mode.checked) checked.push_back(mode.title);
    }
    // The order of the modes within the submenu is left open; a missing, extra or repeated title
    // fails.
    EXPECT_EQ(Sorted(listed), Sorted(offered));
    EXPECT_EQ(checked, current);
    // A first launch remembers each display's current mode as its recent mode.
    EXPECT_TRUE(submenu.has_recent_header);
    EXPECT_FALSE(submenu.recent_header_enabled);
    EXPECT_EQ(submenu.recent, (std::vector<ModeItem>{{current[0], true}}));
  }
  // Checked before the eight fixed labels are appended, while the list holds display names alone;
  // it also proves that the loop compared two submenus.
  ASSERT_EQ(expected_top.size(), 2u);

  for (const char* fixed : {"----", "About Qoz-Var...", "----", "Buy me a Coffee", "----",
                            "Start at Login", "----", "Quit"}) {
    expected_top.push_back(fixed);
  }
  EXPECT_EQ(TopLevelLabels(*menu), expected_top);
  EXPECT_FALSE(desktop::FindByLabelPath(*menu, {"Start at Login"})->checked());
}

}  // namespace
}  // namespace qozvar::e2e
