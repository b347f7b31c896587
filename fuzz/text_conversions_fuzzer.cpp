// The conversions whose results are stored or compared: no input crashes them, and each
// keeps the properties that reading back a stored value relies on.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "services/text.h"
#include "services/text_conversions.h"

namespace qozvar::fuzz {
namespace {

// Two bytes per code unit, so unpaired surrogates and NULs occur too.
Text CodeUnits(const std::uint8_t* data, std::size_t size) {
  Text text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

// What the C library's strtod makes of the text: code units above U+00FF dropped, at most
// 1023 of the rest. Infinity and NaN spelled in any letter case read the same way by strtod.
double ReferenceFloat(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    if (unit > 0xFF) continue;
    if (bytes.size() == 1023) break;
    bytes.push_back(static_cast<char>(unit));
  }
  return std::strtod(bytes.c_str(), nullptr);
}

bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void CheckTextToInt(std::u16string_view text) {
  const std::int64_t value = TextToInt(text);
  if (TextToInt(u" \t" + Text(text)) != value) Fail("leading blanks change TextToInt");
  if (TextToInt(Text(text) + u"x") != value) Fail("a trailing non-digit changes TextToInt");
  if (TextToInt(IntToText(value)) != value) Fail("IntToText does not read back");
}

void CheckTextToFloat(std::u16string_view text) {
  const double value = TextToFloat(text);
  if (!SameDouble(value, ReferenceFloat(text))) Fail("TextToFloat differs from strtod");
  // The stored refresh rate: written with 2 decimals, read back, written again unchanged.
  const Text stored = FloatToText(value, 2);
  if (FloatToText(TextToFloat(stored), 2) != stored) Fail("FloatToText does not read back");
  if (stored.find(u'e') != Text::npos || stored.find(u',') != Text::npos) {
    Fail("FloatToText wrote an exponent or a comma");
  }
}

// The pieces between non-overlapping separators found from the left.
std::vector<Text> ReferencePieces(std::u16string_view text, std::u16string_view separator) {
  std::vector<Text> pieces;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::u16string_view::npos;
       at = text.find(separator, start)) {
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

void CheckTextField(std::u16string_view text, std::u16string_view separator) {
  for (std::int64_t index : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0}}) {
    if (!TextField(text, index, separator).empty()) Fail("TextField of an index below 1");
  }
  if (!TextField(text, std::numeric_limits<std::int64_t>::max(), separator).empty()) {
    Fail("TextField of a far index is not empty");
  }
  if (separator.empty()) {
    if (TextField(text, 1, separator) != text) Fail("TextField with no separator is not whole");
    return;
  }
  // Each call scans the text from its start, so asking for every piece of a text of many
  // separators would cost the square of its length: the first pieces, the last ones, the one
  // past the end and a few between are asked for.
  const std::vector<Text> pieces = ReferencePieces(text, separator);
  const std::size_t stride = std::max<std::size_t>(1, pieces.size() / 8);
  for (std::size_t i = 0; i <= pieces.size(); ++i) {
    if (i >= 8 && i + 8 <= pieces.size() && i % stride != 0) continue;
    const Text expected = i < pieces.size() ? pieces[i] : Text();
    if (TextField(text, static_cast<std::int64_t>(i + 1), separator) != expected) {
      Fail("TextField cut the text in the wrong place");
    }
  }
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

void CheckUtf8(std::string_view bytes, std::u16string_view units) {
  const Text decoded = FromUtf8(bytes);
  if (FromUtf8(ToUtf8(decoded)) != decoded) Fail("decoded UTF-8 does not survive a round trip");
  // Pairs stay pairs and each unpaired surrogate becomes one U+FFFD, so lengths match.
  const Text cleaned = FromUtf8(ToUtf8(units));
  if (cleaned.size() != units.size()) Fail("UTF-16 round trip changed the length");
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!IsSurrogate(units[i]) && cleaned[i] != units[i]) Fail("UTF-16 round trip lost a unit");
  }
}

}  // namespace
}  // namespace qozvar::fuzz

// Byte 0 gives the separator's length (0 to 3 code units, taken from the front of the rest);
// the remaining bytes are the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  if (size == 0) return 0;
  const Text units = CodeUnits(data + 1, size - 1);
  const std::size_t separator_length = std::min<std::size_t>(data[0] % 4, units.size());
  const std::u16string_view all(units);
  const std::u16string_view separator = all.substr(0, separator_length);
  const std::u16string_view text = all.substr(separator_length);

  CheckTextToInt(text);
  CheckTextToFloat(text);
  CheckTextField(text, separator);
  CheckUtf8(std::string_view(reinterpret_cast<const char*>(data), size), units);
  return 0;
}
