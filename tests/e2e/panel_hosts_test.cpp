// The installed program in real desktop panels (scripts/panel-rig.sh), looked at and driven as a
// person does: the icon on the panel's background in a screenshot, a left click on it, a mode
// chosen with the keyboard in the menu that the panel draws, and what the panel logs.

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "icon_on_panel.h"
#include "panel_host_fixture.h"

namespace qozvar::e2e {
namespace {

// Both panels sit at the top of the first output, 28 pixels high.
constexpr int kPanelStripHeight = 40;

struct PanelCase {
  const char* name;
  const char* panel;
  const char* look;
  bool on_icon_path;         // installed where the icon search path reaches (~/.local)
  unsigned int menu_button;  // the click that opens the menu the panel draws itself
};

const PanelCase kCases[] = {
    {"XfceDarkOffIconPath", "xfce", "dark", false, 1},
    {"XfceDarkOnIconPath", "xfce", "dark", true, 1},
    {"XfceLightOffIconPath", "xfce", "light", false, 1},
    {"LxqtLightOffIconPath", "lxqt", "light", false, 3},
    {"LxqtLightOnIconPath", "lxqt", "light", true, 3},
};

class PanelHost : public PanelHostFixture, public ::testing::WithParamInterface<PanelCase> {
 protected:
  void KeepPart(const QImage& shot, QRect part, const std::string& what) {
    KeepScreenshot(shot, part, std::string(GetParam().name) + "-" + what);
  }

  std::string PanelLog() const { return RigLog(); }
};

// What a panel says about a tray item or its menu.
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log) {
  static const char* const kTopics[] = {
      "StatusNotifier",           "DBusMenu", "dbusmenu", "UnknownProperty", "No menu for id",
      "Error getting properties", "qoz",      "Qoz"};
  std::vector<std::string> complaints = LinesNaming(log, kTopics);
  // LXQt lists the items it hosts when it starts, before any exists.
  std::erase_if(complaints, [](const std::string& line) {
    return line.starts_with("StatusNotifierProxy, services:");
  });
  return complaints;
}

TEST_P(PanelHost, ShowsTheIconOpensTheMenuBesideItAndSwitchesAModeThroughThePanelsMenu) {
  const PanelCase& host = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartDesktop({.panel = host.panel, .look = host.look}));
  const std::string program =
      host.on_icon_path ? InstallOnIconPath(ProgramUnderTest(), desktop_->environment().at("HOME"))
                        : ProgramUnderTest();
  const std::vector<XrandrOutput> outputs = Outputs();
  const XrandrOutput* first = FindOutput(outputs, "DUMMY0");
  ASSERT_NE(first, nullptr);
  const int panel_width = static_cast<int>(first->width);

  const QImage before = Screenshot("before");
  ASSERT_NO_FATAL_FAILURE(Launch({}, program));

  // The icon: the same in two shots in a row, once the panel has drawn it.
  std::optional<IconOnPanel> icon;
  QImage shown;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Screenshot("icon");
    const auto found = FindIcon(before, now, panel_width, kPanelStripHeight);
    const bool settled = found && icon && found->area == icon->area && now == shown;
    icon = found;
    shown = now;
    return settled;
  })) << "no icon on the panel";
  std::cout << "[ contrast ] " << host.name << ": " << icon->contrast << ":1 over "
            << icon->area.width() << "x" << icon->area.height() << " pixels\n";
  RecordProperty("contrast", std::to_string(icon->contrast));
  KeepPart(shown, QRect(panel_width - 400, 0, 400, kPanelStripHeight), "icon");
  EXPECT_GE(icon->contrast, kLeastContrast);
  EXPECT_GE(icon->area.height(), 12) << "the icon reads at panel size";

  // A left click opens a menu right below the icon.
  const QPoint centre = icon->area.center();
  std::optional<desktop::WindowInfo> menu = OpenMenu(centre, 1);
  ASSERT_TRUE(menu.has_value()) << "no menu after a left click";
  EXPECT_GE(menu->y, icon->area.bottom() - 4);
  EXPECT_LE(menu->y, icon->area.bottom() + 16);
  EXPECT_LE(menu->x, icon->area.right() + 8);
  EXPECT_GE(menu->x + menu->width, icon->area.left() - 8);
  const QImage opened = Screenshot("menu");
  KeepPart(opened, QRect(menu->x - 40, 0, menu->width + 80, menu->y + menu->height + 8), "menu");
  x_->PressKey(menu->id, "Escape");
  ASSERT_TRUE(WaitUntil([&] { return !OverrideWindows().contains(menu->id); }));

  // The mode, reached with the keyboard in the panel's own menu.
  const std::optional<desktop::MenuNode> ours = Menu();
  ASSERT_TRUE(ours.has_value());
  const desktop::MenuNode* submenu = desktop::FindByLabelPath(*ours, {"DUMMY0"});
  ASSERT_NE(submenu, nullptr) << MenuDump();
  const std::optional<ModeInMenu> target = OtherModeOfTheSameSize(*submenu, *first);
  ASSERT_TRUE(target.has_value()) << MenuDump();
  const int steps = target->steps;

  menu = OpenMenu(centre, host.menu_button);
  ASSERT_TRUE(menu.has_value()) << "no menu of the panel's own";
  std::set<unsigned long> known = OverrideWindows();
  x_->PressKey(menu->id, "Down");
  x_->PressKey(menu->id, "Right");
  const std::optional<desktop::WindowInfo> modes = WaitForNewMenu(known);
  ASSERT_TRUE(modes.has_value()) << "the first item opens no submenu";
  const QImage listed = Screenshot("submenu");
  const int left = std::min(menu->x, modes->x);
  KeepPart(listed, QRect(left - 20, 0, menu->x + menu->width - left + 40, 600), "submenu");
  for (int i = 0; i < steps; ++i) x_->PressKey(modes->id, "Down");
  x_->PressKey(modes->id, "Return");
  EXPECT_TRUE(WaitUntilOutputRuns("DUMMY0", target->mode))
      << "DUMMY0 never switched to " << MenuTitleOf(*first, target->mode);

  // After the rebuild the panel reads the new menu: opened again, nobody asks for an old item.
  const unsigned long panel_menu = menu->id;
  const unsigned long modes_menu = modes->id;
  ASSERT_TRUE(WaitUntil([&] {
    const std::set<unsigned long> open = OverrideWindows();
    return !open.contains(panel_menu) && !open.contains(modes_menu);
  }));
  // At a person's pace: lxqt-panel's menu importer, opened while it still re-reads the menu
  // after the rebuild, logs that the AboutToShow it got in time was not answered (its wait
  // finds its own reply handler gone; the whole test takes no longer when it does).
  std::this_thread::sleep_for(kPersonsPause);
  menu = OpenMenu(centre, host.menu_button);
  ASSERT_TRUE(menu.has_value()) << "the panel's menu no longer opens";
  x_->PressKey(menu->id, "Escape");
  ASSERT_TRUE(WaitUntil([&] { return !OverrideWindows().contains(menu->id); }));

  const std::vector<std::string> complaints = ComplaintsAboutTheItem(PanelLog());
  EXPECT_TRUE(complaints.empty()) << "the panel logs:\n" << PanelLog();
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
  EXPECT_EQ(program_->Log().find("Skipped method"), std::string::npos) << program_->Log();
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelHost, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace qozvar::e2e
