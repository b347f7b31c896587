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

// True when the bytes are well-formed UTF-8 throughout, as FromUtf8 reads it.
bool IsUtf8(std::string_view bytes);
// The bytes as a terminal can show them without acting on them: control characters (C0 and DEL
// as \xHH, C1 as \u00HH) and bytes outside well-formed UTF-8 (\xHH) escaped, backslashes
// doubled, everything else as it is.
std::string EscapeControls(std::string_view bytes);

// Latin-1 (ISO-8859-1) bytes: every byte is the character with that code.
Text FromLatin1(std::string_view bytes);

}  // namespace qozvar
