/*
 * Decides whether a text is a URI reference and whether it has a scheme, and percent-encodes text
 * that is not yet one. ClassifyUrl cuts off fragment, query, scheme and authority in that order
 * and checks each piece against its own character set; the order matters because a later delimiter
 * may be plain data inside an earlier piece. The checks are purely syntactic: no scheme is looked
 * up and no port range is tested. The helpers keep no state and work on views of the caller's
 * text.
 */
#include "commands/url_syntax.h"

#include <algorithm>
#include <cstddef>

namespace qozvar {

namespace {

// The grammar checked (RFC 3986):
//   URI-reference = [ scheme ":" ] [ "//" authority ] path [ "?" query ] [ "#" fragment ]
//   scheme    = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
//   authority = [ userinfo "@" ] host [ ":" port ]
//   userinfo  = *( unreserved / pct-encoded / sub-delims / ":" )
//   host      = "[" ( IPv6address / IPvFuture ) "]" / reg-name
//   reg-name  = *( unreserved / pct-encoded / sub-delims )   (IPv4 addresses included)
//   port      = *DIGIT
//   path      = *( pchar / "/" ), without a ":" before the first "/" when there is neither
//               scheme nor authority
//   query = fragment = *( pchar / "/" / "?" )
//   pchar     = unreserved / pct-encoded / sub-delims / ":" / "@"

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// These range tests are well defined for negative char values, so the bytes of non-ASCII text
// simply fail them.
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// True when every character is unreserved, a sub-delim, one of `extra`, or a "%" escape.
bool IsMadeOf(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Two characters must follow the "%", or the next line would read past the end: "%4" stops
      // here. Since i is below size, the subtraction cannot wrap.
      if (text.size() - i < 3) return false;
      if (!IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return false;
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  // Empty text passes, which is what allows an empty path, query, fragment or host.
  return true;
}

bool IsScheme(std::string_view text) {
  return !text.empty() && IsAlpha(text.front()) &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
         });
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet, without leading zeros.
bool IsIpv4Address(std::string_view text) {
  for (int octet = 0; octet < 4; ++octet) {
    std::size_t length = 0;
    while (length < text.size() && length < 3 && IsDigit(text[length])) ++length;
    // "0" is a valid octet but "01" is not. At most three digits are taken, so a fourth one fails
    // the "." test or the final empty test.
    if (length == 0 || (length > 1 && text.front() == '0')) return false;
    int value = 0;
    for (std::size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
    if (value > 255) return false;
    text.remove_prefix(length);
    if (octet < 3) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

// Counts the 16-bit pieces of ":"-separated h16 groups, an IPv4 tail counting as two; false
// when a group is malformed. An empty text holds no pieces.
bool CountIpv6Pieces(std::string_view text, bool ipv4_tail_allowed, int& pieces) {
  pieces = 0;
  // Needed for "::" at either end of an address, where one side has no groups.
  if (text.empty()) return true;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && ipv4_tail_allowed && IsIpv4Address(group)) {
      pieces += 2;
      return true;
    }
    // A trailing ":" or a second "::" leaves an empty group, which is refused here.
    if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), IsHexDigit)) {
      return false;
    }
    ++pieces;
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);
  }
}

bool IsIpv6Address(std::string_view text) {
  const std::size_t gap = text.find("::");
  int pieces = 0;
  // Without "::" nothing fills in missing groups, so all eight must be written.
  if (gap == std::string_view::npos) return CountIpv6Pieces(text, true, pieces) && pieces == 8;
  int tail_pieces = 0;
  // "::" stands for at least one zero group, hence at most 7 written pieces: "1::2:3" has 1 + 2.
  // An IPv4 tail must end the address, so it is not allowed before the gap.
  return CountIpv6Pieces(text.substr(0, gap), false, pieces) &&
         CountIpv6Pieces(text.substr(gap + 2), true, tail_pieces) && pieces + tail_pieces <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool IsIpvFuture(std::string_view text) {
  // The shortest form has four characters, such as "v1.a".
  if (text.size() < 4 || (text.front() != 'v' && text.front() != 'V')) return false;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot < 2) return false;
  const std::string_view version = text.substr(1, dot - 1);
  const std::string_view rest = text.substr(dot + 1);
  // IsMadeOf accepts "%" escapes, which this form does not have, so "%" is ruled out separately.
  return std::all_of(version.begin(), version.end(), IsHexDigit) && !rest.empty() &&
         rest.find('%') == std::string_view::npos && IsMadeOf(rest, ":");
}

bool IsAuthority(std::string_view text) {
  // Cutting at the first "@" leaves a second one in the host or port, where it is refused.
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    if (!IsMadeOf(text.substr(0, at), ":")) return false;
    text.remove_prefix(at + 1);
  }
  std::string_view port;
  // Brackets are handled before looking for a port, because the colons inside an IPv6 address
  // would otherwise be taken for the port separator.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view literal = text.substr(1, close - 1);
    if (!IsIpv6Address(literal) && !IsIpvFuture(literal)) return false;
    const std::string_view after = text.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    port = after.empty() ? after : after.substr(1);
  } else {
    const std::size_t colon = text.find(':');
    // In "host:80:90" the port becomes "80:90" and fails the digit test below.
    if (colon != std::string_view::npos) port = text.substr(colon + 1);
    if (!IsMadeOf(text.substr(0, colon), "")) return false;
  }
  // An absent or empty port passes, and so does one of any length.
  return std::all_of(port.begin(), port.end(), IsDigit);
}

}  // namespace

UrlForm ClassifyUrl(std::string_view text) {
  // The fragment goes first because it may contain "?": in "a#b?c" there is no query. A second "#"
  // is not in the allowed set, so it makes the text invalid.
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    if (!IsMadeOf(text.substr(hash + 1), ":@/?")) return UrlForm::kInvalid;
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    if (!IsMadeOf(text.substr(question + 1), ":@/?")) return UrlForm::kInvalid;
    text = text.substr(0, question);
  }

  // A ":" before the first "/" ends a scheme; a relative reference cannot have one there.
  const std::size_t colon = text.find(':');
  // With no "/" the find gives npos, the largest value, so "mailto:a" still has a scheme; "a/b:c"
  // has none.
  const bool has_scheme = colon != std::string_view::npos && colon < text.find('/');
  if (has_scheme) {
    if (!IsScheme(text.substr(0, colon))) return UrlForm::kInvalid;
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t slash = text.find('/');
    if (!IsAuthority(text.substr(0, slash))) return UrlForm::kInvalid;
    // The slash stays with the path, so a path after an authority is either empty or starts with
    // "/".
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  if (!IsMadeOf(text, ":@/")) return UrlForm::kInvalid;
  return has_scheme ? UrlForm::kAbsolute : UrlForm::kRelative;
}

std::string PercentEncodeForQuery(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // "%" and "#" are not kept, so an existing "%20" becomes "%2520" and a fragment mark becomes
    // "%23".
    if (IsUnreserved(c) || IsSubDelim(c) ||
        std::string_view(":@/?").find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      // A negative char would give a negative table index after the shift. The byte 0xC3 becomes
      // "%C3".
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace qozvar
