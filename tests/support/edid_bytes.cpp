/*
 * Fills a 128-byte block field by field, with the checksum last because it covers all the bytes
 * before it.
 */
#include "support/edid_bytes.h"

#include <algorithm>

namespace qozvar {

std::vector<std::uint8_t> MakeEdid(const EdidContent& content) {
  std::vector<std::uint8_t> edid(128, 0);
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(header), std::end(header), edid.begin());
  // The manufacturer goes high byte first, the product low byte first: 0x1E6D is stored as 1E 6D,
  // 0x5B7F as 7F 5B.
  edid[8] = static_cast<std::uint8_t>(content.manufacturer_id >> 8);
  edid[9] = static_cast<std::uint8_t>(content.manufacturer_id);
  edid[10] = static_cast<std::uint8_t>(content.product_code);
  edid[11] = static_cast<std::uint8_t>(content.product_code >> 8);
  for (int i = 0; i < 4; ++i) {
    edid[12 + i] = static_cast<std::uint8_t>(content.serial_number >> (8 * i));
  }
  edid[18] = 1;  // version 1.4
  edid[19] = 4;
  // The other descriptors are detailed timings: a non-zero pixel clock.
  for (int slot = 0; slot < 4; ++slot) {
    // The slots start at 54, 72, 90 and 108.
    const std::size_t at = 54 + 18 * static_cast<std::size_t>(slot);
    if (slot != content.name_slot) {
      edid[at] = 0x02;
      edid[at + 1] = 0x3A;
      continue;
    }
    // The leading zero bytes mark a non-timing descriptor. The text is padded with spaces and cut
    // after 13 bytes.
    edid[at + 3] = 0xFC;
    std::fill(edid.begin() + static_cast<long>(at) + 5, edid.begin() + static_cast<long>(at) + 18,
              0x20);
    std::copy_n(content.name.begin(), std::min<std::size_t>(content.name.size(), 13),
                edid.begin() + static_cast<long>(at) + 5);
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < 127; ++i) sum += edid[i];
  // The outer modulo turns 256 into 0 when the sum is already a multiple of 256.
  edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
  return edid;
}

}  // namespace qozvar
