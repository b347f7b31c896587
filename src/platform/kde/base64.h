// Base64 (RFC 4648, standard alphabet, padding optional) as KWin sends a device's EDID.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qozvar::kde {

// The bytes, or nullopt when `text` holds a character outside the alphabet or a lone last one.
// Line breaks and spaces are skipped.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace qozvar::kde
