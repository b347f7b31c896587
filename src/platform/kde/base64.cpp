/*
 * Decodes Base64 by shifting six bits per character into an accumulator and taking a byte off as
 * soon as eight are pending.
 */
#include "platform/kde/base64.h"

namespace qozvar::kde {

namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  int sextets = 0;
  bool padded = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    const int sextet = SextetOf(c);
    if (sextet < 0 || padded) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    bit_count += 6;
    ++sextets;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> bit_count) & 0xFF));
    }
  }
  // Two characters over a multiple of four hold 12 bits and give one byte, three hold 18 and give
  // two; a single one holds only 6, too few for a byte.
  if (sextets % 4 == 1) return std::nullopt;
  return bytes;
}

}  // namespace qozvar::kde
