// The installed program in desktops whose tray is XEmbed only (scripts/xembed-host-rig.sh): i3
// with i3bar's tray, which names no work area, and Budgie's panel. The program draws its menu
// itself there: a left and a right click each open it beside the icon, off the panel.

#include <QImage>
#include <filesystem>
#include <iostream>
#include <set>

#include "e2e_fixture.h"
#include "icon_on_panel.h"

namespace qozvar::e2e {
namespace {

struct XEmbedHostCase {
  const char* name;
  const char* host;
  int strip_height;  // the rows at the top of the screen that hold the panel
};

const XEmbedHostCase kCases[] = {
    {"I3Bar", "i3", 40},
    {"Budgie", "budgie", 60},
};

// What a host or its tray says about an icon it embeds.
constexpr const char* kTopics[] = {"qoz", "Qoz", "tray", "Tray", "XEmbed", "embed"};

class XEmbedHost : public EndToEnd, public ::testing::WithParamInterface<XEmbedHostCase> {
 protected:
  QImage Screenshot(const std::string& name) {
    const std::filesystem::path png = desktop_->folder() / (name + ".png");
    const CommandResult shot =
        RunCommand({"import", "-window", "root", png.string()}, desktop_->environment());
    EXPECT_EQ(shot.exit_status, 0) << shot.output;
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  // The icon's window, embedded in the tray.
  std::optional<QRect> EmbeddedIcon() {
    for (const auto& w : ProgramWindows()) {
      if (!w.top_level && w.width > 1) return QRect(w.x, w.y, w.width, w.height);
    }
    return std::nullopt;
  }

  // The smallest window of another program that holds `point`: the panel.
  QRect PanelAt(const QPoint& point) {
    QRect panel;
    for (const auto& w : x_->ViewableWindows()) {
      const QRect r(w.x, w.y, w.width, w.height);
      if (!w.top_level || w.pid == program_->pid() || !r.contains(point)) continue;
      if (panel.isEmpty() || r.width() * r.height() < panel.width() * panel.height()) panel = r;
    }
    return panel;
  }

  std::optional<desktop::WindowInfo> OpenMenu(const QPoint& icon, unsigned int button) {
    std::set<unsigned long> known;
    for (const auto& w : ProgramWindows()) known.insert(w.id);
    x_->Click(icon.x(), icon.y(), button);
    std::optional<desktop::WindowInfo> menu;
    WaitUntil([&] {
      for (const auto& w : ProgramWindows()) {
        if (w.top_level && w.override_redirect && !known.contains(w.id) && w.height >= 60) {
          menu = w;
        }
      }
      return menu.has_value();
    });
    return menu;
  }
};

TEST_P(XEmbedHost, ShowsTheIconAndOpensTheMenuBesideItOffThePanelOnEitherClick) {
  const XEmbedHostCase& host = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      StartDesktop({.watcher = false, .panel = host.host, .panel_rig = "xembed-host-rig.sh"}));
  const std::vector<XrandrOutput> outputs = Outputs();
  const XrandrOutput* first = FindOutput(outputs, "DUMMY0");
  ASSERT_NE(first, nullptr);
  const int width = static_cast<int>(first->width);
  // The panel as it is before the program starts, once it has drawn itself (Budgie's slides in).
  QImage before;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Screenshot("before");
    const bool settled = now == before;
    before = now;
    return settled;
  })) << "the panel never settled";
  ASSERT_NO_FATAL_FAILURE(Launch());

  std::optional<QRect> icon;
  ASSERT_TRUE(WaitUntil([&] { return (icon = EmbeddedIcon()).has_value(); }))
      << "the icon was never embedded in the tray";
  // The panel has drawn it once two shots in a row agree.
  std::optional<IconOnPanel> seen;
  QImage shown;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Screenshot("icon");
    const auto found = FindIcon(before, now, width, host.strip_height);
    const bool settled = found && seen && found->area == seen->area && now == shown;
    seen = found;
    shown = now;
    return settled;
  })) << "no icon on the panel";
  std::cout << "[ contrast ] " << host.name << ": " << seen->contrast << ":1 over "
            << seen->area.width() << "x" << seen->area.height() << " pixels\n";
  RecordProperty("contrast", std::to_string(seen->contrast));
  KeepScreenshot(shown, QRect(width - 400, 0, 400, host.strip_height),
                 std::string(host.name) + "-icon");
  EXPECT_GE(seen->contrast, kLeastContrast);

  const QPoint centre = icon->center();
  const QRect panel = PanelAt(centre);
  ASSERT_FALSE(panel.isEmpty()) << "no panel window under the icon";
  for (const unsigned int button : {1u, 3u}) {
    const std::optional<desktop::WindowInfo> menu = OpenMenu(centre, button);
    ASSERT_TRUE(menu.has_value()) << "no menu after a click of button " << button;
    const QRect opened(menu->x, menu->y, menu->width, menu->height);
    std::cout << "[ menu ] " << host.name << ", button " << button << ": at " << opened.x() << ","
              << opened.y() << ", " << opened.width() << "x" << opened.height() << "; panel "
              << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height()
              << "; icon " << icon->x() << "," << icon->y() << "\n";
    EXPECT_FALSE(opened.intersects(panel)) << "button " << button << ": the menu covers the panel";
    EXPECT_GE(opened.top(), panel.bottom()) << "button " << button;
    EXPECT_LE(opened.top(), panel.bottom() + 8) << "button " << button;
    EXPECT_LE(opened.left(), icon->right() + 8) << "button " << button;
    EXPECT_GE(opened.right(), icon->left() - 8) << "button " << button;
    const QImage shot = Screenshot("menu");
    KeepScreenshot(shot, QRect(opened.x() - 40, 0, opened.width() + 80, opened.bottom() + 8),
                   std::string(host.name) + (button == 1 ? "-menu" : "-menu-right-click"));
    x_->PressKey(menu->id, "Escape");
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& w : ProgramWindows()) {
        if (w.id == menu->id) return false;
      }
      return true;
    }));
  }

  const std::string log = ReadFile(desktop_->folder() / "panel.log");
  EXPECT_TRUE(LinesNaming(log, kTopics).empty()) << "the host logs:\n" << log;
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

INSTANTIATE_TEST_SUITE_P(Hosts, XEmbedHost, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace qozvar::e2e
