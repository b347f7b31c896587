/*
 * Tells a new menu from windows already open by comparing window ids: the open override-redirect
 * windows are noted before a click, and a large enough window outside that set counts as the menu.
 * Modes are matched by menu title, both when one is picked and when the switch is awaited.
 */
#include "panel_host_fixture.h"

#include <filesystem>

namespace qozvar::e2e {

QImage PanelHostFixture::Screenshot(const std::string& name) {
  const std::filesystem::path png = desktop_->folder() / (name + ".png");
  const CommandResult shot =
      RunCommand({"import", "-window", "root", png.string()}, desktop_->environment());
  EXPECT_EQ(shot.exit_status, 0) << shot.output;
  // Callers compare shots with ==, so each gets one pixel format whatever the PNG was stored in.
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

std::set<unsigned long> PanelHostFixture::OverrideWindows() {
  std::set<unsigned long> ids;
  for (const auto& w : x_->ViewableWindows()) {
    if (w.top_level && w.override_redirect) ids.insert(w.id);
  }
  return ids;
}

std::optional<desktop::WindowInfo> PanelHostFixture::WaitForNewMenu(
    const std::set<unsigned long>& known, std::chrono::milliseconds limit) {
  std::optional<desktop::WindowInfo> menu;
  WaitUntil(
      [&] {
        for (const auto& w : x_->ViewableWindows()) {
          // Both sides must reach 100, so a 300x20 tooltip is passed over; of several matches the
          // last listed wins.
          if (w.top_level && w.override_redirect && !known.contains(w.id) && w.width >= 100 &&
              w.height >= 100) {
            menu = w;
          }
        }
        return menu.has_value();
      },
      limit);
  return menu;
}

std::optional<desktop::WindowInfo> PanelHostFixture::OpenMenu(const QPoint& icon,
                                                              unsigned int button) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Taken before the click: a set taken after it could already hold the menu, which would then
    // never count as new.
    const std::set<unsigned long> known = OverrideWindows();
    x_->Click(icon.x(), icon.y(), button);
    if (auto menu = WaitForNewMenu(known, std::chrono::seconds(3))) return menu;
  }
  return std::nullopt;
}

std::optional<PanelHostFixture::ModeInMenu> PanelHostFixture::OtherModeOfTheSameSize(
    const desktop::MenuNode& submenu, const XrandrOutput& output) {
  const XrandrMode* current = output.CurrentMode();
  if (current == nullptr) return std::nullopt;
  int steps = 0;
  for (const desktop::MenuNode& item : submenu.children) {
    // Skipped before the count: a disabled header, the current mode, a separator and the target
    // give 1 step.
    if (item.is_separator || !item.enabled) continue;
    for (const XrandrMode& mode : output.modes) {
      if (MenuTitleOf(output, mode) == item.label.toStdString() &&
          MenuTitleOf(output, mode) != MenuTitleOf(output, *current) &&
          mode.width == current->width && mode.height == current->height) {
        return ModeInMenu{mode, steps};
      }
    }
    ++steps;
  }
  return std::nullopt;
}

bool PanelHostFixture::WaitUntilOutputRuns(const std::string& output, const XrandrMode& mode) {
  return WaitUntil([&] {
    const std::vector<XrandrOutput> now = Outputs();
    const XrandrOutput* found = FindOutput(now, output);
    // A missing output or one without a current mode counts as not switched yet, and polling goes
    // on.
    return found != nullptr && found->CurrentMode() != nullptr &&
           MenuTitleOf(*found, *found->CurrentMode()) == MenuTitleOf(*found, mode);
  });
}

std::string PanelHostFixture::RigLog(const std::string& name) const {
  return ReadFile(desktop_->folder() / (name + ".log"));
}

}  // namespace qozvar::e2e
