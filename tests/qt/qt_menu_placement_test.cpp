// Where the program's own menu opens beside the tray icon, on the panels that hosts put where
// they like, with or without a work area that leaves the panel out.
#include "platform/qt/qt_menu_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qozvar {
namespace {

constexpr QRect kScreen(0, 0, 1920, 1080);
constexpr QSize kMenu(220, 160);

struct PanelCase {
  const char* name;
  QRect work_area;  // as the window manager names it
  QRect panel;      // the window at the icon
  QRect icon;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

const PanelCase kPanels[] = {
    // Work areas that leave the panel out (xfwm4, Budgie's, MATE's window managers).
    {"ReservedTop", QRect(0, 28, 1920, 1052), QRect(0, 0, 1920, 28), QRect(1880, 3, 22, 22)},
    {"ReservedBottom", QRect(0, 0, 1920, 1040), QRect(0, 1040, 1920, 40),
     QRect(1880, 1049, 22, 22)},
    {"ReservedLeft", QRect(48, 0, 1872, 1080), QRect(0, 0, 48, 1080), QRect(13, 900, 22, 22)},
    // i3 names no work area: its bar lies inside the screen's, taller than its tray icons.
    {"I3BarBottom", kScreen, QRect(0, 1061, 1920, 19), QRect(1890, 1063, 16, 16)},
    {"I3BarTop", kScreen, QRect(0, 0, 1920, 19), QRect(1890, 2, 16, 16)},
    {"DockRight", kScreen, QRect(1872, 0, 48, 1080), QRect(1885, 500, 22, 22)},
    // The pointer as the icon, where the host named no usable point.
    {"PointerOnI3Bar", kScreen, QRect(0, 1061, 1920, 19), QRect(1897, 1070, 1, 1)},
};

class MenuBesideThePanel : public ::testing::TestWithParam<PanelCase> {};

// The menu never covers the panel and opens against it, next to the icon.
TEST_P(MenuBesideThePanel, OpensNextToTheIconWithoutCoveringThePanel) {
  const PanelCase& c = GetParam();
  const QRect free = FreeAreaBeside(c.work_area, c.panel);
  const QRect menu(MenuCorner(c.icon, free, kMenu), kMenu);
  EXPECT_FALSE(menu.intersects(c.panel)) << "menu " << menu.x() << "," << menu.y();
  const QRect grown = c.panel.adjusted(-3, -3, 3, 3);
  EXPECT_TRUE(menu.intersects(grown))
      << "menu " << menu.x() << "," << menu.y() << " is not against the panel";
  const bool across = c.panel.width() > c.panel.height();
  if (across) {
    EXPECT_LE(std::abs(menu.left() - c.icon.left()), kMenu.width());
  } else {
    EXPECT_LE(std::abs(menu.top() - c.icon.top()), kMenu.height());
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, MenuBesideThePanel, ::testing::ValuesIn(kPanels),
                         [](const auto& panel) { return std::string(panel.param.name); });

// A window at the icon that is no panel (a normal window, nothing) leaves the work area alone.
TEST(FreeAreaBeside, KeepsTheWorkAreaForAWindowThatIsNoStripAlongOneSide) {
  for (const QRect window : {QRect(), QRect(300, 200, 800, 600), kScreen, QRect(0, 0, 1920, 400)}) {
    EXPECT_EQ(FreeAreaBeside(kScreen, window), kScreen) << window.width() << "x" << window.height();
  }
}

TEST(ClickPoint, TrustsTheHostsPointOnlyNearThePointer) {
  struct Case {
    QPoint host, pointer, expected;
  };
  const Case cases[] = {
      {{1890, 1063}, {1897, 1070}, {1890, 1063}},  // the icon's corner
      {{0, 25}, {1700, 12}, {1700, 12}},           // MATE's point
      {{0, 0}, {1890, 1070}, {1890, 1070}},
      {{0, 0}, {10, 12}, {0, 0}},  // an icon at the screen's corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClickPoint(c.host, c.pointer), c.expected) << c.host.x() << "," << c.host.y();
  }
}

}  // namespace
}  // namespace qozvar
