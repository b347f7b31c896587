// Display ids: derived from what identifies a monitor on a connector, so that they stay the same
// across launches, server restarts and back ends (the recent modes are keyed by them).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display_rules/edid.h"
#include "platform/display_services.h"

namespace qozvar {

// What every display system tells about a monitor, as text. Empty fields are unknown.
struct DisplayIdentity {
  std::string vendor;     // manufacturer code ("DEL") or name
  std::string product;    // model name, or the product code ("0xA0C4")
  std::string serial;     // serial text, or the serial number ("0x4C4A3130")
  std::string connector;  // "DP-1", "eDP-1", "DUMMY0", "HEADLESS-1"
};

// 32-bit FNV-1a of the identity; never 0. Canonical forms, so equal monitors get equal ids:
// - vendor, product and serial empty: the connector's bytes alone;
// - vendor a three-letter manufacturer code (or "0x" and up to 4 hex digits), product "0x" and
//   up to 4 hex digits, serial "0x" and up to 8: the EDID's numbers as stored (manufacturer
//   big-endian packed letters, each number little-endian, 2, 2 and 4 bytes), then the
//   connector's bytes;
// - otherwise the four texts, each but the connector followed by a NUL byte.
DisplayId DisplayIdFor(const DisplayIdentity& identity);

// The identity of a monitor whose EDID base block gave `edid` (nullopt: no valid EDID), spelt in
// the numeric forms above.
DisplayIdentity IdentityFromEdid(const std::optional<EdidIdentity>& edid, std::string connector);

// Gives every id that repeats an earlier one of the list a new, deterministic value, so that the
// ids of the displays present at once are distinct (and never 0).
void MakeDisplayIdsDistinct(std::vector<DisplayId>& ids);

// The ids of the displays present at once, in their order: DisplayIdFor each, then
// MakeDisplayIdsDistinct.
std::vector<DisplayId> DistinctDisplayIds(std::span<const DisplayIdentity> identities);

}  // namespace qozvar
