// The other way a tray icon reaches a desktop: embedded in an XEmbed tray (trayer), clicked
// with the pointer, its menu drawn by the program itself.

#include <algorithm>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// How many colours ImageMagick finds in a region of the PNG.
long ColoursIn(const VirtualDesktop& desktop, const std::filesystem::path& png,
               const desktop::WindowInfo& region) {
  const std::string crop = std::to_string(region.width) + "x" + std::to_string(region.height) +
                           "+" + std::to_string(region.x) + "+" + std::to_string(region.y);
  const CommandResult result = RunCommand(
      {"convert", png.string(), "-crop", crop, "-format", "%k", "info:"}, desktop.environment());
  return result.exit_status == 0 ? std::stol(result.output) : 0;
}

TEST_F(EndToEnd, ClickOnTheIconInAnXEmbedTrayShowsTheMenu) {
  StartDesktop({.outputs = 2, .watcher = false, .trayer = true});
  Launch();
  desktop::WindowInfo icon;
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& w : ProgramWindows()) {
      if (!w.top_level && w.width > 0) icon = w;
    }
    return icon.id != 0;
  })) << "the icon was never embedded in the tray";

  x_->Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
  desktop::WindowInfo menu;
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& w : ProgramWindows()) {
      if (w.top_level && w.override_redirect) menu = w;
    }
    return menu.id != 0;
  })) << "no menu window after the click";
  EXPECT_GT(menu.width, 50);
  EXPECT_GT(menu.height, 100) << "two displays and four commands";

  const std::filesystem::path png = desktop_->folder() / "menu.png";
  const CommandResult shot =
      RunCommand({"import", "-window", "root", png.string()}, desktop_->environment());
  ASSERT_EQ(shot.exit_status, 0) << shot.output;
  EXPECT_GT(ColoursIn(*desktop_, png, menu), 2) << "the menu's area shows text, not one colour";
}

}  // namespace
}  // namespace qozvar::e2e
