// What the tests of real tray hosts share: finding the icon in a panel's screenshot and measuring
// how well it reads there (the pixels that the program changed, compared with a shot of the same
// panel taken before it started), the program installed where icon themes are looked up, the
// screenshots kept for people, and the lines of a host's log that speak of the item.
#pragma once

#include <QImage>
#include <QRect>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qozvar::e2e {

inline constexpr double kLeastContrast = 3.0;

struct IconOnPanel {
  QRect area;           // the rightmost group of pixels that the program changed
  double contrast = 0;  // WCAG ratio of the icon's ink against the panel's background there
};

// Looks in the top `strip_height` rows of the first `width` columns.
std::optional<IconOnPanel> FindIcon(const QImage& before, const QImage& after, int width,
                                    int strip_height);

// The bounding box of the pixels that differ between two shots, within `region` (such as a menu
// that opened); empty when none does.
QRect ChangedArea(const QImage& before, const QImage& after, const QRect& region);

// What changed in `region` from `before`, once two shots in a row from `shoot` agree (a menu has
// finished opening), or nothing within `limit`; `now` holds the last shot.
std::optional<QRect> SettledChange(const std::function<QImage()>& shoot, const QImage& before,
                                   const QRect& region, QImage& now,
                                   std::chrono::milliseconds limit);

// The installed program (`program`, PREFIX/bin/qoz-var) copied to HOME/.local, where icon themes
// are looked up; gives the copy's program.
std::string InstallOnIconPath(const std::string& program, const std::string& home);

// `part` of `shot` saved as NAME.png in the build folder's host screenshots, for people to look at.
void KeepScreenshot(const QImage& shot, const QRect& part, const std::string& name);

// The lines of `log` that contain any of `topics`, in their order.
std::vector<std::string> LinesNaming(std::string_view log, std::span<const char* const> topics);

}  // namespace qozvar::e2e
