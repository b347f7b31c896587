// Finds a tray icon in a panel's screenshot and measures how well it reads there: the pixels that
// the program changed, compared with a shot of the same panel taken before it started.
#pragma once

#include <QImage>
#include <QRect>
#include <optional>

namespace qozvar::e2e {

inline constexpr double kLeastContrast = 3.0;

struct IconOnPanel {
  QRect area;           // the rightmost group of pixels that the program changed
  double contrast = 0;  // WCAG ratio of the icon's ink against the panel's background there
};

// Looks in the top `strip_height` rows of the first `width` columns.
std::optional<IconOnPanel> FindIcon(const QImage& before, const QImage& after, int width,
                                    int strip_height);

}  // namespace qozvar::e2e
