// Locale-independent conversions and text operations whose results are stored or compared.
#pragma once

#include <cstdint>

#include "services/text.h"

namespace qozvar {

Text IntToText(std::int64_t value);
Text FloatToText(double value, int decimals);
// Leading blanks, a sign, then decimal digits, "$" hex or "%" binary; wraps modulo 2^64.
std::int64_t TextToInt(std::u16string_view text);
double TextToFloat(std::u16string_view text);
Text TextField(std::u16string_view text, std::int64_t index, std::u16string_view separator);
Text TextLeft(std::u16string_view text, std::int64_t count);
Text TextMid(std::u16string_view text, std::int64_t start);
std::int64_t TextLength(std::u16string_view text);
Text TextInsert(std::u16string_view text, std::u16string_view insertion, std::int64_t position);
Text TextReplace(std::u16string_view text, std::u16string_view search,
                 std::u16string_view replacement);

}  // namespace qozvar
