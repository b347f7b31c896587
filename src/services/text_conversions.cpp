#include "services/text_conversions.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace qozvar {
namespace {

constexpr int kMaxDecimals = 512;
// Leaves room for the 309 integer digits of the largest double, the point and every decimal.
constexpr std::size_t kFloatBufferSize = 1024;
constexpr std::size_t kMaxFloatInput = 1023;

Text FromAscii(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 99;
}

// The "C" numeric locale, made once and never changed, so reading a number does not depend on
// the locale that the toolkit or the user set for the process.
locale_t CNumericLocale() {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  return c_locale;
}

// Clamps a 1-based position or count given as a 64-bit number to the text's size.
std::size_t ClampToSize(std::int64_t value, std::size_t size) {
  if (value <= 0) return 0;
  return static_cast<std::uint64_t>(value) >= size ? size : static_cast<std::size_t>(value);
}

}  // namespace

Text IntToText(std::int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return FromAscii(
      std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

// std::to_chars in fixed form with a precision gives the digits of the exact binary value
// rounded to nearest, ties to even, with "." whatever the locale: what printf's %.Nf gives.
Text FloatToText(double value, int decimals) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"+Infinity";
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::array<char, kFloatBufferSize> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return u"NaN";  // the buffer holds every double; not reached
  std::string_view digits(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // Negative zero, and a negative value that rounds to zero, are written as zero: a stored
  // rate then reads back to the same text.
  if (digits.starts_with('-') && digits.find_first_not_of("-0.") == std::string_view::npos) {
    digits.remove_prefix(1);
  }
  return FromAscii(digits);
}

// blank* ("+" | "-")? ("$" hex+ | "%" binary+ | decimal+), modulo 2^64.
std::int64_t TextToInt(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16, ++i;
  } else if (i < text.size() && text[i] == u'%') {
    base = 2, ++i;
  }
  std::uint64_t magnitude = 0;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    magnitude = magnitude * static_cast<std::uint64_t>(base) +
                static_cast<std::uint64_t>(DigitValue(text[i]));
  }
  if (negative) magnitude = 0 - magnitude;
  // Two's complement reinterpretation: defined for every value since C++20.
  return static_cast<std::int64_t>(magnitude);
}

double TextToFloat(std::u16string_view text) {
  if (text.empty()) return 0.0;
  if (EqualsIgnoringAsciiCase(text, u"+Infinity")) return std::numeric_limits<double>::infinity();
  if (EqualsIgnoringAsciiCase(text, u"-Infinity")) return -std::numeric_limits<double>::infinity();
  if (EqualsIgnoringAsciiCase(text, u"NaN")) return std::numeric_limits<double>::quiet_NaN();
  std::string bytes;
  bytes.reserve(std::min(text.size(), kMaxFloatInput));
  for (char16_t unit : text) {
    if (unit > 0xFF) continue;
    if (bytes.size() == kMaxFloatInput) break;
    bytes.push_back(static_cast<char>(unit));
  }
  const locale_t c_locale = CNumericLocale();
  if (c_locale == locale_t{}) return std::strtod(bytes.c_str(), nullptr);
  return strtod_l(bytes.c_str(), nullptr, c_locale);
}

Text TextField(std::u16string_view text, std::int64_t index, std::u16string_view separator) {
  if (index < 1 || text.empty()) return {};
  if (separator.empty()) return index == 1 ? Text(text) : Text();
  std::size_t start = 0;
  for (std::int64_t piece = 1; piece < index; ++piece) {
    const std::size_t at = text.find(separator, start);
    if (at == std::u16string_view::npos) return {};
    start = at + separator.size();
  }
  const std::size_t end = text.find(separator, start);
  return Text(text.substr(start, end == std::u16string_view::npos ? end : end - start));
}

Text TextLeft(std::u16string_view text, std::int64_t count) {
  return Text(text.substr(0, ClampToSize(count, text.size())));
}

Text TextMid(std::u16string_view text, std::int64_t start) {
  const std::size_t skipped = start <= 1 ? 0 : ClampToSize(start - 1, text.size());
  return Text(text.substr(skipped));
}

std::int64_t TextLength(std::u16string_view text) { return static_cast<std::int64_t>(text.size()); }

Text TextInsert(std::u16string_view text, std::u16string_view insertion, std::int64_t position) {
  const std::size_t before = position <= 1 ? 0 : ClampToSize(position - 1, text.size());
  Text out(text.substr(0, before));
  out.append(insertion);
  out.append(text.substr(before));
  return out;
}

Text TextReplace(std::u16string_view text, std::u16string_view search,
                 std::u16string_view replacement) {
  if (search.empty()) return Text(text);
  Text out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(search); at != std::u16string_view::npos;
       at = text.find(search, start)) {
    out.append(text.substr(start, at - start));
    out.append(replacement);
    start = at + search.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace qozvar
