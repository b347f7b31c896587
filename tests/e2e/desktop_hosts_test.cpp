// The installed program in the panels of whole desktops (KDE Plasma, MATE, Cinnamon) on the
// panel rig, looked at and driven as a person does: the icon in a screenshot, a left and a right
// click and where each opens a menu, a mode chosen with the keyboard in the menu that the host
// draws, and what the host logs about the item.

#include <QImage>
#include <iostream>
#include <set>
#include <thread>

#include "icon_on_panel.h"
#include "panel_host_fixture.h"

namespace qozvar::e2e {
namespace {

// The rows of the first output that hold its panel and a little more.
constexpr int kPanelStripHeight = 48;

struct DesktopCase {
  const char* name;
  const char* panel;
  const char* look;
  bool panel_at_bottom;
};

const DesktopCase kCases[] = {
    {"PlasmaBreeze", "plasma", "light", false}, {"PlasmaBreezeDark", "plasma", "dark", false},
    {"MateLight", "mate", "light", false},      {"MateDark", "mate", "dark", false},
    {"Cinnamon", "cinnamon", "light", true},
};

// What a host says about a tray item or its menu (Cinnamon's menu library about a shortcut).
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log) {
  static const char* const kTopics[] = {
      "StatusNotifier", "DBusMenu",           "dbusmenu", "UnknownProperty",
      "No menu for id", "GTK_IS_ACCEL_GROUP", "qoz",      "Qoz"};
  return LinesNaming(log, kTopics);
}

class DesktopHost : public PanelHostFixture, public ::testing::WithParamInterface<DesktopCase> {
 protected:
  // The panel's strip of the first output.
  QRect Strip(int width, int height) const {
    return GetParam().panel_at_bottom
               ? QRect(0, height - kPanelStripHeight, width, kPanelStripHeight)
               : QRect(0, 0, width, kPanelStripHeight);
  }

  void Keep(const QImage& shot, QRect part, const std::string& what) {
    KeepScreenshot(shot, part, std::string(GetParam().name) + "-" + what);
  }

  // The menu lies beside the icon: across from it, and right below a panel at the top or right
  // above one at the bottom.
  void ExpectBeside(const desktop::WindowInfo& menu, const QRect& icon, const char* click) {
    EXPECT_LE(menu.x, icon.right() + 8) << click;
    EXPECT_GE(menu.x + menu.width, icon.left() - 8) << click;
    if (GetParam().panel_at_bottom) {
      EXPECT_LE(menu.y + menu.height, icon.top() + 4) << click;
      EXPECT_GE(menu.y + menu.height, icon.top() - 16) << click;
    } else {
      EXPECT_GE(menu.y, icon.bottom() - 4) << click;
      EXPECT_LE(menu.y, icon.bottom() + 16) << click;
    }
  }
};

TEST_P(DesktopHost, ShowsTheIconOpensMenusBesideItAndSwitchesAModeThroughTheHostsMenu) {
  const DesktopCase& host = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartDesktop({.panel = host.panel, .look = host.look}));
  const std::vector<XrandrOutput> outputs = Outputs();
  const XrandrOutput* first = FindOutput(outputs, "DUMMY0");
  ASSERT_NE(first, nullptr);
  const QRect strip = Strip(static_cast<int>(first->width), static_cast<int>(first->height));

  const QImage before = Screenshot("before");
  ASSERT_NO_FATAL_FAILURE(Launch());

  // The icon: the same in two shots in a row, once the host has drawn it.
  std::optional<IconOnPanel> icon;
  QImage shown;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Screenshot("icon");
    const auto found = FindIcon(before.copy(strip), now.copy(strip), strip.width(), strip.height());
    const bool settled = found && icon && found->area == icon->area && now == shown;
    icon = found;
    shown = now;
    return settled;
  })) << "no icon on the panel";
  const QRect area = icon->area.translated(strip.topLeft());
  std::cout << "[ contrast ] " << host.name << ": " << icon->contrast << ":1 over " << area.width()
            << "x" << area.height() << " pixels\n";
  RecordProperty("contrast", std::to_string(icon->contrast));
  Keep(shown, QRect(area.center().x() - 200, strip.top(), 400, strip.height()), "icon");
  EXPECT_GE(icon->contrast, kLeastContrast);
  EXPECT_GE(area.height(), 12) << "the icon reads at panel size";

  // A left click and a right click each open a menu.
  const QPoint centre = area.center();
  for (const unsigned int button : {1u, 3u}) {
    const std::optional<desktop::WindowInfo> menu = OpenMenu(centre, button);
    ASSERT_TRUE(menu.has_value()) << "no menu after a click of button " << button;
    std::cout << "[ menu ] " << host.name << ": button " << button << " at " << menu->x << ","
              << menu->y << " " << menu->width << "x" << menu->height << " (icon at " << area.x()
              << "," << area.y() << ")\n";
    ExpectBeside(*menu, area, button == 1 ? "left click" : "right click");
    Keep(Screenshot("menu"),
         QRect(menu->x - 40, std::min(menu->y, area.y()) - 8, menu->width + 80,
               menu->height + area.height() + 16),
         button == 1 ? "left-menu" : "right-menu");
    x_->PressKey(menu->id, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return !OverrideWindows().contains(menu->id); }));
  }

  // A mode, reached with the keyboard in the host's own menu (a right click).
  const std::optional<desktop::MenuNode> ours = Menu();
  ASSERT_TRUE(ours.has_value());
  const desktop::MenuNode* submenu = desktop::FindByLabelPath(*ours, {"DUMMY0"});
  ASSERT_NE(submenu, nullptr) << MenuDump();
  const std::optional<ModeInMenu> target = OtherModeOfTheSameSize(*submenu, *first);
  ASSERT_TRUE(target.has_value()) << MenuDump();
  const std::optional<desktop::WindowInfo> menu = OpenMenu(centre, 3);
  ASSERT_TRUE(menu.has_value());
  const std::set<unsigned long> known = OverrideWindows();
  x_->PressKey(menu->id, "Down");
  x_->PressKey(menu->id, "Right");
  const std::optional<desktop::WindowInfo> modes = WaitForNewMenu(known);
  ASSERT_TRUE(modes.has_value()) << "the first item opens no submenu";
  // At a person's pace: Plasma reads a submenu's items again once it has opened, drops the
  // keys that come before and the item the submenu opened on; Home chooses its first item again.
  std::this_thread::sleep_for(kPersonsPause);
  x_->PressKey(modes->id, "Home");
  for (int i = 0; i < target->steps; ++i) x_->PressKey(modes->id, "Down");
  const int left = std::min(menu->x, modes->x);
  Keep(Screenshot("submenu"),
       QRect(left - 20, std::min(menu->y, modes->y) - 8, menu->x + menu->width - left + 40, 600),
       "submenu");
  x_->PressKey(modes->id, "Return");
  EXPECT_TRUE(WaitUntilOutputRuns("DUMMY0", target->mode))
      << "DUMMY0 never switched to " << MenuTitleOf(*first, target->mode);

  // MATE's notification area runs in a process of its own.
  const std::string log = RigLog("panel") + RigLog("applet");
  EXPECT_TRUE(ComplaintsAboutTheItem(log).empty()) << "the host logs:\n" << log;
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopHost, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace qozvar::e2e
