#include "platform/display_services.h"

#include <cmath>

namespace qozvar {

std::int64_t PointsFromPixels(std::int64_t pixels, double scale) {
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  return std::llround(static_cast<double>(pixels) / scale);
}

}  // namespace qozvar
