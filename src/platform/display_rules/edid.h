// Reading a monitor's identity and name from its EDID base block. Pure functions on bytes;
// every back end that is handed the raw EDID (the X server, the KDE output devices) uses them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qozvar {

inline constexpr std::size_t kEdidBlockSize = 128;

// The fields that tell one monitor from another.
struct EdidIdentity {
  std::uint16_t manufacturer_id = 0;  // three packed letters, as stored (big-endian)
  std::uint16_t product_code = 0;
  std::uint32_t serial_number = 0;
  friend bool operator==(const EdidIdentity&, const EdidIdentity&) = default;
};

// True when `edid` starts with a complete base block: the fixed header and a zero checksum.
bool IsValidEdid(std::span<const std::uint8_t> edid);

// The identity of a valid base block, or nullopt.
std::optional<EdidIdentity> EdidIdentityOf(std::span<const std::uint8_t> edid);

// The monitor name of a valid base block: the first display descriptor 0xFC whose text is not
// blank, printable ASCII only, up to a line feed, NUL or byte beyond ASCII, without leading or
// trailing spaces; "" when there is none.
std::string EdidMonitorName(std::span<const std::uint8_t> edid);

// The serial text of a valid base block (display descriptor 0xFF), read as the monitor name
// is; "" when there is none.
std::string EdidSerialText(std::span<const std::uint8_t> edid);

}  // namespace qozvar
