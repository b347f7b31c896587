/*
 * Derives an output device's identity and its shown name, each from the EDID first and from KWin's
 * own fields when the EDID gives nothing.
 */
#include "platform/kde/kde_display_names.h"

#include "platform/display_rules/edid.h"

namespace qozvar {

DisplayIdentity IdentityOf(const KdeOutputDevice& device) {
  if (const auto edid = EdidIdentityOf(device.edid))
    return IdentityFromEdid(edid, device.connector);
  return DisplayIdentity{
      .vendor = !device.eisa_id.empty() ? device.eisa_id : device.make,
      .product = device.model,
      .serial = device.serial_number,
      .connector = device.connector,
  };
}

std::string ScreenNameOf(const KdeOutputDevice& device) {
  if (std::string name = EdidMonitorName(device.edid); !name.empty()) return name;
  std::string name = device.make;
  // The space goes in only between two non-empty parts, so a make or model alone stays unpadded.
  if (!name.empty() && !device.model.empty()) name += ' ';
  name += device.model;
  return !name.empty() ? name : device.connector;
}

}  // namespace qozvar
