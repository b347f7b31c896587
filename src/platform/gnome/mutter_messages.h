// The two DisplayConfig messages the back end exchanges, between sd-bus and plain values.
#pragma once

#include <systemd/sd-bus.h>

#include <optional>

#include "platform/gnome/mutter_state.h"

namespace qozvar::mutter {

// Reads a GetCurrentState reply; nullopt when it is not of the documented form. Properties
// the back end does not use, and values of an unexpected type, are skipped.
std::optional<State> ReadCurrentState(sd_bus_message* reply);

// Appends the four arguments of ApplyMonitorsConfig; a negative errno when that fails.
int AppendMonitorsConfig(sd_bus_message* call, const MonitorsConfig& config);

}  // namespace qozvar::mutter
