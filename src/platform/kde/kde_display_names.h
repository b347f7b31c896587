// What the program calls a KWin output device: its id, its name, whether it is built in.
#pragma once

#include <string>

#include "platform/display_rules/display_identity.h"
#include "platform/kde/kde_output_devices.h"

namespace qozvar {

// From the EDID when it is valid (so a monitor keeps the id the X11 back end gives it), else
// from the EISA id (or the make), the model and the serial number KWin reports.
DisplayIdentity IdentityOf(const KdeOutputDevice& device);
// The EDID's monitor name, else make and model, else the connector.
std::string ScreenNameOf(const KdeOutputDevice& device);

}  // namespace qozvar
