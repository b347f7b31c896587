/*
 * Turns what is known of a monitor into a 32-bit id by hashing it. DisplayIdFor respells numeric
 * fields before hashing texts, while FormerDisplayIdFor hashes three numeric fields as bytes and
 * falls back to the unaltered texts. The functions for whole lists then replace repeated ids. The
 * bytes hashed and their order must stay as they are: a change gives the same monitor another id,
 * and what was stored under the old one is no longer found.
 */
#include "platform/display_rules/display_identity.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace qozvar {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

class Fnv1a {
 public:
  void Add(std::uint8_t byte) {
    // The XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1; the
    // product wraps modulo 2^32.
    hash_ ^= byte;
    hash_ *= kFnvPrime;
  }
  void Add(std::string_view text) {
    for (const char c : text) Add(static_cast<std::uint8_t>(c));
  }
  void AddLittleEndian(std::uint32_t value, int bytes) {
    // Shifts take the bytes out, so the hash does not depend on the byte order of the machine.
    for (int i = 0; i < bytes; ++i) Add(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // 0 stands for "no display" in the program, so it is never handed out.
  DisplayId NonZero() const { return hash_ != 0 ? hash_ : kFnvOffsetBasis; }

 private:
  std::uint32_t hash_ = kFnvOffsetBasis;
};

// Each letter of a manufacturer code takes 5 bits, 'A' being 1.
constexpr int kLetterBits = 5;
constexpr std::uint32_t kLetterMask = (1u << kLetterBits) - 1;
constexpr std::size_t kCodeLetters = 3;

// "0x" hex-digit{1,max_digits}
std::optional<std::uint32_t> HexNumber(std::string_view text, std::size_t max_digits) {
  if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
  const std::string_view digits = text.substr(2);
  // The limit on digits also rules out overflow: 8 hex digits just fill 32 bits, 4 fit in 16.
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // from_chars stops at the first character that is no digit, so "0x12G4" would pass as 0x12
  // without the check of the end.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// letter{3} with letters "A" to "Z", or "0x" hex-digit{1,4}
std::optional<std::uint32_t> ManufacturerNumber(std::string_view text) {
  if (text.size() != kCodeLetters ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return HexNumber(text, 4);
  }
  std::uint32_t packed = 0;
  // '@' comes just before 'A', so "DEL" gives 4, 5 and 12, packed as 4 * 1024 + 5 * 32 + 12 =
  // 4268, or 0x10AC.
  for (const char c : text) packed = (packed << kLetterBits) | static_cast<std::uint32_t>(c - '@');
  return packed;
}

// Unpacks the letters and packs them again as a test. 0x10AC gives "DEL"; 0x90AC gives the same
// letters, which pack to 0x10AC, so it stays "0x90AC"; 0 gives "@@@", which is no code, and
// becomes "0x0000".
std::string ManufacturerText(std::uint16_t packed) {
  std::string letters;
  for (int shift = kLetterBits * 2; shift >= 0; shift -= kLetterBits) {
    const std::uint32_t letter = (packed >> shift) & kLetterMask;
    letters.push_back(static_cast<char>('@' + letter));
  }
  // The top bit is unused; a code with it set or with a letter out of range has no letters.
  if (ManufacturerNumber(letters) == packed) return letters;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(packed));
  return hex;
}

std::string HexText(std::uint32_t value, int digits) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%0*X", digits, static_cast<unsigned>(value));
  return hex;
}

// The texts hashed after the three fields, or before nothing when there is no monitor.
DisplayId HashTexts(const DisplayIdentity& identity) {
  Fnv1a hash;
  if (!identity.vendor.empty() || !identity.product.empty() || !identity.serial.empty()) {
    for (const std::string* text : {&identity.vendor, &identity.product, &identity.serial}) {
      hash.Add(*text);
      // The NUL keeps neighbouring texts apart: without it "AB" and "C" would hash like "A" and
      // "BC".
      hash.Add(std::uint8_t{0});
    }
  }
  hash.Add(identity.connector);
  return hash.NonZero();
}

std::vector<DisplayId> DistinctIds(std::span<const DisplayIdentity> identities,
                                   DisplayId (*id_for)(const DisplayIdentity&)) {
  std::vector<DisplayId> ids;
  ids.reserve(identities.size());
  for (const DisplayIdentity& identity : identities) ids.push_back(id_for(identity));
  MakeDisplayIdsDistinct(ids);
  return ids;
}

}  // namespace

// Each field is respelled on its own: vendor "0x10AC" becomes "DEL" and product "0xa0c4" becomes
// "0xA0C4", while a model name or a serial text stays as it came.
DisplayId DisplayIdFor(const DisplayIdentity& identity) {
  DisplayIdentity spelt = identity;
  if (const auto manufacturer = ManufacturerNumber(identity.vendor)) {
    spelt.vendor = ManufacturerText(static_cast<std::uint16_t>(*manufacturer));
  }
  if (const auto product = HexNumber(identity.product, 4)) spelt.product = HexText(*product, 4);
  if (const auto serial = HexNumber(identity.serial, 8)) spelt.serial = HexText(*serial, 8);
  return HashTexts(spelt);
}

DisplayId FormerDisplayIdFor(const DisplayIdentity& identity) {
  const std::optional<std::uint32_t> manufacturer = ManufacturerNumber(identity.vendor);
  const std::optional<std::uint32_t> product = HexNumber(identity.product, 4);
  const std::optional<std::uint32_t> serial = HexNumber(identity.serial, 8);
  // All or nothing: a single field that is no number sends all of them to the hash as texts, in
  // the spelling they came in.
  if (!manufacturer || !product || !serial) return HashTexts(identity);
  Fnv1a hash;
  hash.AddLittleEndian(*manufacturer, 2);
  hash.AddLittleEndian(*product, 2);
  hash.AddLittleEndian(*serial, 4);
  hash.Add(identity.connector);
  return hash.NonZero();
}

DisplayIdentity IdentityFromEdid(std::span<const std::uint8_t> edid, std::string connector) {
  // The numbers go in first and the descriptor texts replace them where present. An invalid EDID
  // yields neither, which leaves the connector alone.
  DisplayIdentity identity = FormerIdentityFromEdid(EdidIdentityOf(edid), std::move(connector));
  if (std::string name = EdidMonitorName(edid); !name.empty()) identity.product = std::move(name);
  if (std::string serial = EdidSerialText(edid); !serial.empty()) {
    identity.serial = std::move(serial);
  }
  return identity;
}

DisplayIdentity FormerIdentityFromEdid(const std::optional<EdidIdentity>& edid,
                                       std::string connector) {
  DisplayIdentity identity;
  identity.connector = std::move(connector);
  if (edid) {
    identity.vendor = ManufacturerText(edid->manufacturer_id);
    identity.product = HexText(edid->product_code, 4);
    identity.serial = HexText(edid->serial_number, 8);
  }
  return identity;
}

DisplayIdentity WithManufacturerCode(DisplayIdentity identity, const ManufacturerCodes& codes) {
  // A vendor in hex form counts as a code too and is not looked up; a name that `codes` does not
  // know stays unchanged.
  if (ManufacturerNumber(identity.vendor)) return identity;
  if (std::optional<std::string> code = codes.CodeOf(identity.vendor)) {
    identity.vendor = std::move(*code);
  }
  return identity;
}

std::string ProductName(const DisplayIdentity& identity) {
  if (!ManufacturerNumber(identity.vendor) || HexNumber(identity.product, 4)) return {};
  return identity.product;
}

// The first holder of an id keeps it, so the result depends on the order of the list. With {7, 7}
// the second becomes the hash of 7 and attempt 1; if an earlier entry has that value as well,
// attempt 2 follows, still from 7.
void MakeDisplayIdsDistinct(std::vector<DisplayId>& ids) {
  for (auto current = ids.begin(); current != ids.end(); ++current) {
    const DisplayId taken = *current;
    for (std::uint32_t attempt = 1; std::find(ids.begin(), current, *current) != current;
         ++attempt) {
      Fnv1a hash;
      hash.AddLittleEndian(taken, 4);
      hash.AddLittleEndian(attempt, 4);
      *current = hash.NonZero();
    }
  }
}

std::vector<DisplayId> DistinctDisplayIds(std::span<const DisplayIdentity> identities) {
  return DistinctIds(identities, DisplayIdFor);
}

std::vector<DisplayId> DistinctFormerDisplayIds(std::span<const DisplayIdentity> identities) {
  return DistinctIds(identities, FormerDisplayIdFor);
}

}  // namespace qozvar
