// How well one colour reads on another, as WCAG measures it: relative luminance and the
// contrast ratio of two luminances (1 to 21). Header only, for the tests that link Qt Gui.
#pragma once

#include <QRgb>
#include <algorithm>
#include <cmath>

namespace qozvar::desktop {

inline double Luminance(QRgb pixel) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) +
         0.0722 * linear(qBlue(pixel));
}

inline double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace qozvar::desktop
