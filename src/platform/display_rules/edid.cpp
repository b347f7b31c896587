#include "platform/display_rules/edid.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace qozvar {

namespace {

constexpr std::array<std::uint8_t, 8> kHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr std::size_t kDescriptorCount = 4;
constexpr std::uint8_t kMonitorNameTag = 0xFC;
constexpr std::uint8_t kSerialTextTag = 0xFF;

// A display descriptor: bytes 0-1 (pixel clock) 0, byte 2 0, byte 3 the tag, byte 4 0, then
// 13 bytes of text ended by a line feed and padded with spaces.
bool IsDescriptorWithTag(std::span<const std::uint8_t> descriptor, std::uint8_t tag) {
  return descriptor[0] == 0 && descriptor[1] == 0 && descriptor[2] == 0 && descriptor[3] == tag;
}

std::string CleanDescriptorText(std::span<const std::uint8_t> text) {
  std::string name;
  for (const std::uint8_t byte : text) {
    // A line feed ends the text as stored; a NUL or a byte beyond ASCII ends it too, since what
    // follows is padding or junk that no monitor means as part of its name.
    if (byte == '\n' || byte == 0 || byte > 0x7E) break;
    // Other control characters have no agreed meaning here; they are left out.
    if (byte >= 0x20) name.push_back(static_cast<char>(byte));
  }
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

}  // namespace

bool IsValidEdid(std::span<const std::uint8_t> edid) {
  if (edid.size() < kEdidBlockSize) return false;
  // Extension blocks may follow the base block; they are neither summed nor required.
  const auto block = edid.first(kEdidBlockSize);
  if (!std::equal(kHeader.begin(), kHeader.end(), block.begin())) return false;
  // The sum includes the block's own checksum byte, which is chosen to bring the total to a
  // multiple of 256.
  const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
  return sum % 256 == 0;
}

std::optional<EdidIdentity> EdidIdentityOf(std::span<const std::uint8_t> edid) {
  if (!IsValidEdid(edid)) return std::nullopt;
  EdidIdentity identity;
  // The manufacturer is stored high byte first, unlike the two numbers after it: bytes 0x10, 0xAC
  // give 0x10AC.
  identity.manufacturer_id = static_cast<std::uint16_t>((edid[8] << 8) | edid[9]);
  identity.product_code = static_cast<std::uint16_t>(edid[10] | (edid[11] << 8));
  // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a signed
  // int after moving up 24 bits.
  identity.serial_number =
      static_cast<std::uint32_t>(edid[12]) | (static_cast<std::uint32_t>(edid[13]) << 8) |
      (static_cast<std::uint32_t>(edid[14]) << 16) | (static_cast<std::uint32_t>(edid[15]) << 24);
  return identity;
}

namespace {

// Some monitors leave their first descriptor of a kind blank and fill a later one.
std::string FirstDescriptorText(std::span<const std::uint8_t> edid, std::uint8_t tag) {
  if (!IsValidEdid(edid)) return {};
  for (std::size_t i = 0; i < kDescriptorCount; ++i) {
    const auto descriptor = edid.subspan(kFirstDescriptor + i * kDescriptorSize, kDescriptorSize);
    if (!IsDescriptorWithTag(descriptor, tag)) continue;
    std::string text = CleanDescriptorText(descriptor.subspan(5));
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

std::string EdidMonitorName(std::span<const std::uint8_t> edid) {
  return FirstDescriptorText(edid, kMonitorNameTag);
}

std::string EdidSerialText(std::span<const std::uint8_t> edid) {
  return FirstDescriptorText(edid, kSerialTextTag);
}

}  // namespace qozvar
