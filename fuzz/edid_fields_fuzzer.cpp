// EDID base blocks made from random fields, laid out as monitors write them: the parser must
// give back the identity and the monitor name that went in, whatever the other descriptors
// (timings, serial and free texts) hold and wherever the name's descriptor stands.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/display_rules/edid.h"

namespace qozvar::fuzz {
namespace {

constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr std::size_t kDescriptorCount = 4;
constexpr std::size_t kTextSize = 13;
constexpr std::uint8_t kMonitorName = 0xFC;
// Display descriptors that carry text too, and must not be taken for the name.
constexpr std::array<std::uint8_t, 3> kOtherTextTags = {0xFF, 0xFE, 0xFD};

using Block = std::array<std::uint8_t, kEdidBlockSize>;

// Printable ASCII, starting and ending with a character that is not a space.
std::string MonitorName(FuzzedDataProvider& fields) {
  const std::size_t length = fields.ConsumeIntegralInRange<std::size_t>(0, kTextSize);
  std::string name;
  for (std::size_t i = 0; i < length; ++i) {
    const bool at_an_end = i == 0 || i + 1 == length;
    name.push_back(fields.ConsumeIntegralInRange<char>(at_an_end ? '!' : ' ', '~'));
  }
  return name;
}

// Text of a display descriptor: ended by a line feed and padded with spaces when shorter.
void PutText(Block& block, std::size_t at, const std::string& text) {
  for (std::size_t i = 0; i < kTextSize; ++i) {
    block[at + i] = i < text.size()    ? static_cast<std::uint8_t>(text[i])
                    : i == text.size() ? std::uint8_t{'\n'}
                                       : std::uint8_t{' '};
  }
}

void PutDisplayDescriptor(Block& block, std::size_t at, std::uint8_t tag, const std::string& text) {
  block[at] = block[at + 1] = block[at + 2] = block[at + 4] = 0;
  block[at + 3] = tag;
  PutText(block, at + 5, text);
}

// A detailed timing: a pixel clock that is not zero, then any bytes.
void PutTiming(Block& block, std::size_t at, FuzzedDataProvider& fields) {
  for (std::size_t i = 0; i < kDescriptorSize; ++i)
    block[at + i] = fields.ConsumeIntegral<std::uint8_t>();
  if (block[at] == 0 && block[at + 1] == 0) block[at] = 1;
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  FuzzedDataProvider fields(data, size);
  Block block{};
  // Bytes between the fields that are read stay random, as a real monitor's would vary.
  for (std::uint8_t& byte : block) byte = fields.ConsumeIntegral<std::uint8_t>();
  for (std::size_t i = 0; i < 8; ++i) block[i] = i == 0 || i == 7 ? 0x00 : 0xFF;  // header
  EdidIdentity identity;
  identity.manufacturer_id = fields.ConsumeIntegral<std::uint16_t>();
  identity.product_code = fields.ConsumeIntegral<std::uint16_t>();
  identity.serial_number = fields.ConsumeIntegral<std::uint32_t>();
  block[8] = static_cast<std::uint8_t>(identity.manufacturer_id >> 8);  // big-endian
  block[9] = static_cast<std::uint8_t>(identity.manufacturer_id);
  block[10] = static_cast<std::uint8_t>(identity.product_code);  // little-endian from here
  block[11] = static_cast<std::uint8_t>(identity.product_code >> 8);
  for (std::size_t i = 0; i < 4; ++i) {
    block[12 + i] = static_cast<std::uint8_t>(identity.serial_number >> (8 * i));
  }

  // The name's slot, or none; the other slots hold timings or other texts.
  const std::size_t name_slot = fields.ConsumeIntegralInRange<std::size_t>(0, kDescriptorCount);
  const std::string name = MonitorName(fields);
  for (std::size_t slot = 0; slot < kDescriptorCount; ++slot) {
    const std::size_t at = kFirstDescriptor + slot * kDescriptorSize;
    if (slot == name_slot) {
      PutDisplayDescriptor(block, at, kMonitorName, name);
    } else if (fields.ConsumeBool()) {
      PutTiming(block, at, fields);
    } else {
      PutDisplayDescriptor(block, at, fields.PickValueInArray(kOtherTextTags), MonitorName(fields));
    }
  }
  SetEdidChecksum(block);

  if (!IsValidEdid(block)) Fail("a block made by the rules is not valid");
  if (EdidIdentityOf(block) != std::optional(identity)) Fail("identity read wrong");
  const std::string expected = name_slot < kDescriptorCount ? name : std::string();
  if (EdidMonitorName(block) != expected) Fail("monitor name read wrong");
  return 0;
}
