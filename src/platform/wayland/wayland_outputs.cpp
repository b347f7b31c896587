/*
 * Derives an output's running mode, its two identities and its screen name from the plain Output
 * fields. Both identities prefer the EDID and fall back on ReportedIdentity, but only IdentityOf
 * then maps the make to a manufacturer code. ScreenNameOf starts from IdentityOf, so the name
 * follows the same source.
 */
#include "platform/wayland/wayland_outputs.h"

#include "platform/display_rules/edid.h"

namespace qozvar::wayland {

const OutputMode* CurrentMode(const Output& output) {
  // With two modes, indexes 0 and 1 pass and 2 gives null. The pointer returned points into
  // output.modes.
  if (!output.current_mode || *output.current_mode >= output.modes.size()) return nullptr;
  return &output.modes[*output.current_mode];
}

namespace {

DisplayIdentity ReportedIdentity(const Output& output) {
  return DisplayIdentity{
      .vendor = !output.eisa_id.empty() ? output.eisa_id : output.make,
      .product = output.model,
      .serial = output.serial_number,
      .connector = output.connector,
  };
}

}  // namespace

DisplayIdentity IdentityOf(const Output& output) {
  if (IsValidEdid(output.edid)) return IdentityFromEdid(output.edid, output.connector);
  return WithManufacturerCode(ReportedIdentity(output), ManufacturerCodes::System());
}

DisplayIdentity FormerIdentityOf(const Output& output) {
  if (const auto edid = EdidIdentityOf(output.edid))
    return FormerIdentityFromEdid(edid, output.connector);
  return ReportedIdentity(output);
}

std::string ScreenNameOf(const Output& output) {
  if (std::string name = ProductName(IdentityOf(output)); !name.empty()) return name;
  std::string name = output.make;
  // The space goes only between two non-empty parts, so a model alone gets no leading blank.
  if (!name.empty() && !output.model.empty()) name += ' ';
  name += output.model;
  if (name.empty()) name = output.description;
  return !name.empty() ? name : output.connector;
}

}  // namespace qozvar::wayland
