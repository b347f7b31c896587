// A compositor's outputs as plain values, the same whichever output-management protocol told
// them, and what the program calls an output: its id, its name, its running mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_rules/display_identity.h"

namespace qozvar::wayland {

struct OutputMode {
  std::int32_t pixel_width = 0;
  std::int32_t pixel_height = 0;
  std::int32_t refresh_millihertz = 0;  // 0: unknown
  // A size the compositor runs that is none of its listed modes (sway 1.7's custom modes): set
  // again as a custom mode, where the protocol has them.
  bool custom = false;
  friend bool operator==(const OutputMode&, const OutputMode&) = default;
};

// What each protocol tells of one output; a field the protocol has no word for stays empty.
struct Output {
  std::string connector;  // "DP-1", "Virtual-0", "HEADLESS-1"
  std::string make;
  std::string model;
  std::string serial_number;
  std::string description;         // wlroots' free text
  std::string eisa_id;             // KWin's manufacturer code
  std::vector<std::uint8_t> edid;  // decoded; empty when none came or it was damaged
  bool enabled = false;
  std::int32_t x = 0;  // layout position, logical pixels
  std::int32_t y = 0;
  double scale = 1;
  std::int32_t transform = 0;               // wl_output.transform
  std::vector<OutputMode> modes;            // in the compositor's order
  std::optional<std::size_t> current_mode;  // index into modes
};

// The output's current mode, or null.
const OutputMode* CurrentMode(const Output& output);

// From the EDID when it is valid, else from the manufacturer code (or the make, a full name
// mapped back to its code), the model and the serial number: the identity the X11 and GNOME
// back ends read for the same monitor.
DisplayIdentity IdentityOf(const Output& output);
// The identity that releases before this one took (FormerDisplayIdFor): the EDID's numbers,
// else the manufacturer code or make as it came, the model and the serial number.
DisplayIdentity FormerIdentityOf(const Output& output);
// The monitor's name (ProductName of its identity), else make and model, else the
// description, else the connector.
std::string ScreenNameOf(const Output& output);

}  // namespace qozvar::wayland
