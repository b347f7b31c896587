// Display ids: derived from what identifies a monitor on a connector, so that they stay the same
// across launches, server restarts, sessions and back ends (the recent modes are keyed by them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display_rules/edid.h"
#include "platform/display_rules/manufacturer_codes.h"
#include "platform/display_services.h"

namespace qozvar {

// What every display system tells about a monitor, as text. Empty fields are unknown.
struct DisplayIdentity {
  std::string vendor;     // manufacturer code ("DEL") or name
  std::string product;    // model name, or the product code ("0xA0C4")
  std::string serial;     // serial text, or the serial number ("0x4C4A3130")
  std::string connector;  // "DP-1", "eDP-1", "DUMMY0", "HEADLESS-1"
};

// 32-bit FNV-1a of the identity; never 0. Vendor, product and serial empty: the connector's
// bytes alone; otherwise the four texts, each but the connector followed by a NUL byte, with
// numbers spelt one way whatever spelling came: a manufacturer "0x" and up to 4 hex digits as
// its three letters (when they are letters), a product "0x" and up to 4 hex digits as "0xA0C4",
// a serial "0x" and up to 8 as "0x4C4A3130". So the monitor that one display system names by
// its EDID's descriptors and another by the same EDID's numbers gets one id.
DisplayId DisplayIdFor(const DisplayIdentity& identity);

// The id that releases before this one gave: as DisplayIdFor, except that vendor, product and
// serial all numbers were hashed as the EDID stores them (manufacturer big-endian packed
// letters, each number little-endian, 2, 2 and 4 bytes) and other texts as they came.
DisplayId FormerDisplayIdFor(const DisplayIdentity& identity);

// The identity of the monitor whose EDID is `edid`, as the compositors spell it: the
// manufacturer code, the monitor name (else the product code), the serial text (else the
// serial number). Without a valid EDID: the connector alone.
DisplayIdentity IdentityFromEdid(std::span<const std::uint8_t> edid, std::string connector);
// The numbers alone, as FormerDisplayIdFor took an EDID's monitor.
DisplayIdentity FormerIdentityFromEdid(const std::optional<EdidIdentity>& edid,
                                       std::string connector);

// The identity with a vendor that is a manufacturer's full name ("LG Electronics", as wlroots
// names the make) replaced by its code ("GSM"), where `codes` knows it.
DisplayIdentity WithManufacturerCode(DisplayIdentity identity, const ManufacturerCodes& codes);

// The monitor's own name, as its EDID gives it: the product of a vendor that is a manufacturer
// code, when the product is a name and not a product code; else "" (a make and model such as
// "headless" or "Acme" and "Panel" name no EDID's monitor).
std::string ProductName(const DisplayIdentity& identity);

// Gives every id that repeats an earlier one of the list a new, deterministic value, so that the
// ids of the displays present at once are distinct (and never 0).
void MakeDisplayIdsDistinct(std::vector<DisplayId>& ids);

// The ids of the displays present at once, in their order: DisplayIdFor (or FormerDisplayIdFor)
// each, then MakeDisplayIdsDistinct.
std::vector<DisplayId> DistinctDisplayIds(std::span<const DisplayIdentity> identities);
std::vector<DisplayId> DistinctFormerDisplayIds(std::span<const DisplayIdentity> identities);

}  // namespace qozvar
