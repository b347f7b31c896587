// EDID base blocks built for tests, with a correct header and checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qozvar {

struct EdidContent {
  std::uint16_t manufacturer_id = 0x1E6D;
  std::uint16_t product_code = 0x5B7F;
  std::uint32_t serial_number = 0x01010101;
  std::string name;              // the monitor name descriptor's text, up to 13 bytes as stored
  int name_slot = 1;             // which of the four descriptors holds it; -1 for none
  std::string serial_text = {};  // the serial descriptor's text, in descriptor 2; "" for none
};

std::vector<std::uint8_t> MakeEdid(const EdidContent& content);

// Writes a monitor name descriptor with `text` into descriptor `slot` (0-3) of a block made by
// MakeEdid, and sets its checksum again.
void PutNameDescriptor(std::vector<std::uint8_t>& edid, int slot, const std::string& text);
// The same with another descriptor tag (0xFF: the serial text).
void PutTextDescriptor(std::vector<std::uint8_t>& edid, int slot, std::uint8_t tag,
                       const std::string& text);

// The bytes as lower-case hex digits, as the test compositor's "edid=" takes them.
std::string HexOf(const std::vector<std::uint8_t>& bytes);

}  // namespace qozvar
