#include "icon_on_panel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "contrast.h"
#include "desktop_session.h"

namespace qozvar::e2e {
namespace {

bool Differs(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b)) >
         24;
}

}  // namespace

// The item is the rightmost thing the program adds to the panel's strip (LXQt also moves its
// handle left of it). Its ink is the colour of its fully drawn pixels: of the pixels it changed,
// each compared with the same pixel before it came, the contrast that the top tenth reach (most
// of the others are the thin strokes' anti-aliased edges, part ink and part panel).
std::optional<IconOnPanel> FindIcon(const QImage& before, const QImage& after, int width,
                                    int strip_height) {
  std::vector<int> changed_columns;
  for (int x = width - 1; x >= 0; --x) {
    for (int y = 0; y < strip_height; ++y) {
      if (Differs(before.pixel(x, y), after.pixel(x, y))) {
        changed_columns.push_back(x);
        break;
      }
    }
  }
  if (changed_columns.empty()) return std::nullopt;
  int left = changed_columns.front();
  for (int x : changed_columns) {
    if (left - x > 2) break;
    left = x;
  }
  std::vector<double> contrasts;
  QRect area;
  for (int x = left; x <= changed_columns.front(); ++x) {
    for (int y = 0; y < strip_height; ++y) {
      if (!Differs(before.pixel(x, y), after.pixel(x, y))) continue;
      contrasts.push_back(desktop::Contrast(desktop::Luminance(after.pixel(x, y)),
                                            desktop::Luminance(before.pixel(x, y))));
      area |= QRect(x, y, 1, 1);
    }
  }
  std::sort(contrasts.begin(), contrasts.end());
  return IconOnPanel{area, contrasts[contrasts.size() * 9 / 10]};
}

QRect ChangedArea(const QImage& before, const QImage& after, const QRect& region) {
  QRect area;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) area |= QRect(x, y, 1, 1);
    }
  }
  return area;
}

std::optional<QRect> SettledChange(const std::function<QImage()>& shoot, const QImage& before,
                                   const QRect& region, QImage& now,
                                   std::chrono::milliseconds limit) {
  QRect changed;
  QImage last;
  WaitUntil(
      [&] {
        now = shoot();
        const bool settled = !last.isNull() && now == last;
        last = now;
        changed = ChangedArea(before, now, region);
        return settled && !changed.isEmpty();
      },
      limit);
  if (changed.isEmpty()) return std::nullopt;
  return changed;
}

std::string InstallOnIconPath(const std::string& program, const std::string& home) {
  const std::filesystem::path prefix = std::filesystem::path(program).parent_path().parent_path();
  const std::filesystem::path local = std::filesystem::path(home) / ".local";
  std::filesystem::copy(prefix, local, std::filesystem::copy_options::recursive);
  return (local / "bin" / "qoz-var").string();
}

void KeepScreenshot(const QImage& shot, const QRect& part, const std::string& name) {
  std::filesystem::create_directories(QOZVAR_HOSTS_SCREENSHOTS);
  const std::string file = std::string(QOZVAR_HOSTS_SCREENSHOTS) + "/" + name + ".png";
  shot.copy(part.intersected(shot.rect())).save(QString::fromStdString(file));
}

std::vector<std::string> LinesNaming(std::string_view log, std::span<const char* const> topics) {
  std::vector<std::string> named;
  std::istringstream lines{std::string(log)};
  for (std::string line; std::getline(lines, line);) {
    if (std::any_of(topics.begin(), topics.end(),
                    [&](const char* topic) { return line.find(topic) != std::string::npos; })) {
      named.push_back(line);
    }
  }
  return named;
}

}  // namespace qozvar::e2e
