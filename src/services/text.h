// The program's text type: UTF-16 code units, 1-based positions in the text operations.
#pragma once

#include <string>
#include <string_view>

namespace qozvar {

using Text = std::u16string;

// UTF-8 <-> UTF-16. Malformed UTF-8 bytes and unpaired surrogates become U+FFFD, so every
// input converts; texts reach the platform as UTF-8.
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

// Latin-1 (ISO-8859-1) bytes: every byte is the character with that code.
Text FromLatin1(std::string_view bytes);

}  // namespace qozvar
