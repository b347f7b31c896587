#include "platform/wayland/wayland_outputs.h"

#include "platform/display_rules/edid.h"

namespace qozvar::wayland {

const OutputMode* CurrentMode(const Output& output) {
  if (!output.current_mode || *output.current_mode >= output.modes.size()) return nullptr;
  return &output.modes[*output.current_mode];
}

DisplayIdentity IdentityOf(const Output& output) {
  if (const auto edid = EdidIdentityOf(output.edid))
    return IdentityFromEdid(edid, output.connector);
  return DisplayIdentity{
      .vendor = !output.eisa_id.empty() ? output.eisa_id : output.make,
      .product = output.model,
      .serial = output.serial_number,
      .connector = output.connector,
  };
}

std::string ScreenNameOf(const Output& output) {
  if (std::string name = EdidMonitorName(output.edid); !name.empty()) return name;
  std::string name = output.make;
  if (!name.empty() && !output.model.empty()) name += ' ';
  name += output.model;
  if (name.empty()) name = output.description;
  return !name.empty() ? name : output.connector;
}

}  // namespace qozvar::wayland
