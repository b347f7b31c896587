// Display ids on X11: derived from what identifies a monitor on a connector, so that they stay
// the same across launches and X server restarts (the recent modes are keyed by them).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/display_services.h"
#include "platform/x11/edid.h"

namespace qozvar {

// 32-bit FNV-1a over the EDID identity (when there is one) followed by the connector name;
// never 0.
DisplayId DisplayIdFor(const std::optional<EdidIdentity>& identity, std::string_view connector);

// Gives every id that repeats an earlier one of the list a new, deterministic value, so that the
// ids of the outputs present at once are distinct (and never 0).
void MakeDisplayIdsDistinct(std::vector<DisplayId>& ids);

}  // namespace qozvar
