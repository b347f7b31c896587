// The ApplyMonitorsConfig that switches some monitors and keeps everything else as it is.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/gnome/mutter_state.h"

namespace qozvar::mutter {

struct MonitorChoice {
  std::string connector;
  std::string mode_id;
  double scale = 1;
};

// Every logical monitor of `state` with its current modes, position, scale, transform and
// primary flag, except that each chosen monitor gets its mode and its logical monitor the
// scale; the logical monitors right of or below a changed one move with its edge (in the
// state's layout units), since Mutter refuses monitors that are not adjacent. nullopt when a
// chosen connector shows no logical monitor, a monitor has no current mode, a chosen mode is
// unknown, or the layout cannot be planned.
std::optional<MonitorsConfig> PlanMonitorsConfig(const State& state,
                                                 std::span<const MonitorChoice> choices,
                                                 ApplyMethod method);

}  // namespace qozvar::mutter
