// Which scales to offer for a mode, for display systems that take any scale per output and list
// none of their own (KDE, wlroots).
#pragma once

#include <cstdint>
#include <vector>

namespace qozvar {

// Scale 1; scale 2 when the mode at scale 2 is still at least 800x480 points; and
// `current_scale` when it is neither 1 nor 2 (and a positive finite number), so the scale the
// display runs at stays choosable. The mode the display runs (`runs_now`) is also offered at a
// current scale of 2 that its size alone would not get, so the menu can show it as current. In
// that order, at most three.
std::vector<double> OfferedScales(std::int64_t pixel_width, std::int64_t pixel_height,
                                  double current_scale, bool runs_now);

}  // namespace qozvar
