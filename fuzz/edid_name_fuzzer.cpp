// The EDID parser on any bytes, as read from an output's EDID property, and on valid base
// blocks made from them (header and checksum set), so the descriptors get reached too.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/display_rules/edid.h"

namespace qozvar::fuzz {
namespace {

constexpr std::array<std::uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0x00};
// A descriptor's text has 13 bytes.
constexpr std::size_t kMaxNameLength = 13;

void CheckParse(std::span<const std::uint8_t> edid) {
  const bool valid = IsValidEdid(edid);
  if (EdidIdentityOf(edid).has_value() != valid) Fail("identity given for an invalid block");
  const std::string name = EdidMonitorName(edid);
  if (!valid && !name.empty()) Fail("name read from an invalid block");
  if (name.size() > kMaxNameLength) Fail("name longer than a descriptor");
  for (char c : name) {
    if (c < 0x20 || c > 0x7E) Fail("name holds a character that is not printable ASCII");
  }
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) Fail("name not trimmed");
}

std::vector<std::uint8_t> MadeValid(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> block(std::max(bytes.size(), kEdidBlockSize), 0);
  std::copy(bytes.begin(), bytes.end(), block.begin());
  std::copy(kEdidHeader.begin(), kEdidHeader.end(), block.begin());
  SetEdidChecksum(block);
  return block;
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  CheckParse(bytes);
  const std::vector<std::uint8_t> block = MadeValid(bytes);
  if (!IsValidEdid(block)) Fail("a block with header and checksum set is not valid");
  CheckParse(block);
  return 0;
}
