/*
 * Builds 128-byte EDID blocks in memory and prints bytes as hex. MakeEdid fills the fixed fields,
 * gives the four descriptor slots a timing's non-zero start, then lets the text writers replace
 * slots. Each write of a text descriptor also renews the checksum, so a block stays valid when a
 * test alters it afterwards.
 */
#include "support/edid_bytes.h"

#include <algorithm>

namespace qozvar {

namespace {

void SetChecksum(std::vector<std::uint8_t>& edid) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 127; ++i) sum += edid[i];
  // Brings the sum of all 128 bytes to a multiple of 256: a sum of 600 stores 168, as 600 + 168 =
  // 768.
  edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

}  // namespace

std::vector<std::uint8_t> MakeEdid(const EdidContent& content) {
  std::vector<std::uint8_t> edid(128, 0);
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(header), std::end(header), edid.begin());
  // The manufacturer goes high byte first, the product code and serial number low byte first:
  // 0x1E6D becomes 1E 6D, 0x5B7F becomes 7F 5B.
  edid[8] = static_cast<std::uint8_t>(content.manufacturer_id >> 8);
  edid[9] = static_cast<std::uint8_t>(content.manufacturer_id);
  edid[10] = static_cast<std::uint8_t>(content.product_code);
  edid[11] = static_cast<std::uint8_t>(content.product_code >> 8);
  for (int i = 0; i < 4; ++i) {
    edid[12 + i] = static_cast<std::uint8_t>(content.serial_number >> (8 * i));
  }
  edid[18] = 1;  // version 1.4
  edid[19] = 4;
  // Descriptors are detailed timings (a non-zero pixel clock) unless they hold the name.
  for (int slot = 0; slot < 4; ++slot) {
    // The slots start at 54, 72, 90 and 108.
    const std::size_t at = 54 + 18 * static_cast<std::size_t>(slot);
    edid[at] = 0x02;
    edid[at + 1] = 0x3A;
  }
  if (content.name_slot >= 0) PutNameDescriptor(edid, content.name_slot, content.name);
  // Written after the name, so serial text replaces a name put in slot 2.
  if (!content.serial_text.empty()) PutTextDescriptor(edid, 2, 0xFF, content.serial_text);
  SetChecksum(edid);
  return edid;
}

void PutNameDescriptor(std::vector<std::uint8_t>& edid, int slot, const std::string& text) {
  PutTextDescriptor(edid, slot, 0xFC, text);
}

void PutTextDescriptor(std::vector<std::uint8_t>& edid, int slot, std::uint8_t tag,
                       const std::string& text) {
  const auto at = edid.begin() + 54 + 18 * static_cast<long>(slot);
  std::fill(at, at + 18, 0);
  at[3] = tag;
  std::fill(at + 5, at + 18, 0x20);
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 13), at + 5);
  SetChecksum(edid);
}

std::string HexOf(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace qozvar
