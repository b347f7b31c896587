/*
 * Hashes a monitor's identity and connector name into a display id, and rehashes ids that repeat
 * within a list. The results depend only on the input and, for repeats, on the list's order.
 */
#include "platform/x11/display_ids.h"

#include <algorithm>
#include <cstdint>

namespace qozvar {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

class Fnv1a {
 public:
  void Add(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= kFnvPrime;
  }
  // Low byte first whatever the machine's byte order: 0x1234 with 2 bytes adds 0x34, then 0x12.
  void AddLittleEndian(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) Add(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // 0 stands for "no display" in the program, so it is never handed out.
  DisplayId NonZero() const { return hash_ != 0 ? hash_ : kFnvOffsetBasis; }

 private:
  std::uint32_t hash_ = kFnvOffsetBasis;
};

}  // namespace

DisplayId DisplayIdFor(const std::optional<EdidIdentity>& identity, std::string_view connector) {
  Fnv1a hash;
  if (identity) {
    hash.AddLittleEndian(identity->manufacturer_id, 2);
    hash.AddLittleEndian(identity->product_code, 2);
    hash.AddLittleEndian(identity->serial_number, 4);
  }
  for (const char c : connector) hash.Add(static_cast<std::uint8_t>(c));
  return hash.NonZero();
}

void MakeDisplayIdsDistinct(std::vector<DisplayId>& ids) {
  for (auto current = ids.begin(); current != ids.end(); ++current) {
    const DisplayId taken = *current;
    // Searches only the ids before this one, so the first holder keeps its value: in {7, 7} the
    // second becomes the hash of 7 and 1, or of 7 and 2 if that is taken too.
    for (std::uint32_t attempt = 1; std::find(ids.begin(), current, *current) != current;
         ++attempt) {
      Fnv1a hash;
      hash.AddLittleEndian(taken, 4);
      hash.AddLittleEndian(attempt, 4);
      *current = hash.NonZero();
    }
  }
}

}  // namespace qozvar
