#include "services/text.h"

#include <cstdint>

namespace qozvar {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

void AppendCodePoint(Text& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A well-formed UTF-8 sequence at `at` (no overlongs, no surrogates, at most U+10FFFF): its code
// point and length; length 0 when the byte there starts none.
struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;
};

Utf8Sequence DecodeUtf8At(std::string_view utf8, std::size_t at) {
  const auto b0 = static_cast<std::uint8_t>(utf8[at]);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (b0 < 0x80) {
    return {b0, 1};
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  }
  bool ok = length > 0 && at + length <= utf8.size();
  for (std::size_t k = 1; ok && k < length; ++k) {
    const auto b = static_cast<std::uint8_t>(utf8[at + k]);
    ok = (b & 0xC0) == 0x80;
    cp = (cp << 6) | (b & 0x3F);
  }
  ok = ok && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  return ok ? Utf8Sequence{cp, length} : Utf8Sequence{};
}

void AppendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

// Each byte that cannot start or continue a well-formed sequence becomes one U+FFFD.
Text FromUtf8(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Sequence sequence = DecodeUtf8At(utf8, i);
    if (sequence.length > 0) {
      AppendCodePoint(out, sequence.code_point);
      i += sequence.length;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = DecodeUtf8At(bytes, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string EscapeControls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Sequence sequence = DecodeUtf8At(bytes, i);
    const char32_t cp = sequence.code_point;
    if (sequence.length == 0) {
      AppendHex(out, "\\x", static_cast<std::uint8_t>(bytes[i]), 2);
      ++i;
      continue;
    }
    if (cp == u'\\') {
      out += "\\\\";
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendHex(out, "\\x", cp, 2);
    } else if (cp >= 0x80 && cp <= 0x9F) {
      AppendHex(out, "\\u", cp, 4);
    } else {
      out.append(bytes.substr(i, sequence.length));
    }
    i += sequence.length;
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

Text FromLatin1(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  // Without the cast a signed char would be sign-extended, and byte 0xE9 would become 0xFFE9.
  for (char c : bytes) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace qozvar
