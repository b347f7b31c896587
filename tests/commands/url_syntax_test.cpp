/*
 * Runs two text functions over tables of inputs: ClassifyUrl, which sorts an address into
 * absolute, relative or invalid, and PercentEncodeForQuery, which rewrites free text so that a
 * query can hold it. The checks don't stop at the first mismatch, and the input is printed with
 * it, so one run shows every row that is wrong.
 */
#include "commands/url_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace qozvar {
namespace {

// A colon needs a valid scheme before it: "a:b:c" is absolute, while "1a:b" is invalid, since a
// scheme begins with a letter and the first segment of a relative path may not hold a colon.
TEST(UrlSyntax, ClassifiesAddressesByTheGenericUriSyntax) {
  struct Case {
    std::string text;
    UrlForm form;
  } const cases[] = {
      {"https://github.com/qoz-var", UrlForm::kAbsolute},
      {"https://example.org/a/b?x=1&y=%2F#top", UrlForm::kAbsolute},
      {"http://user:pw@[2001:db8::1]:8080/", UrlForm::kAbsolute},
      {"http://[::ffff:192.0.2.1]/", UrlForm::kAbsolute},
      {"http://[v1.fe:80]/", UrlForm::kAbsolute},
      {"mailto:qoz-var@users.noreply.github.com", UrlForm::kAbsolute},
      {"https://example.org:/", UrlForm::kAbsolute},
      {"/relative/path?q", UrlForm::kRelative},
      {"", UrlForm::kRelative},
      {"https://example.org/a b", UrlForm::kInvalid},
      {"https://example.org/\xC3\xBC", UrlForm::kInvalid},
      {"https://example.org/\t", UrlForm::kInvalid},
      {"https://example.org/%zz", UrlForm::kInvalid},
      {"https://example.org/%2", UrlForm::kInvalid},
      {"https://example.org/a#b#c", UrlForm::kInvalid},
      {"https://example.org/<a>", UrlForm::kInvalid},
      {"https://exa mple.org/", UrlForm::kInvalid},
      {"https://example.org:80a/", UrlForm::kInvalid},
      {"http://[2001:db8::1/", UrlForm::kInvalid},
      {"http://[1:2:3:4:5:6:7:8:9]/", UrlForm::kInvalid},
      {"http://[1::2::3]/", UrlForm::kInvalid},
      {"http://a@b@c/", UrlForm::kInvalid},
      {"1http://example.org/", UrlForm::kInvalid},
      {"a:b:c", UrlForm::kAbsolute},
      {"1a:b", UrlForm::kInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyUrl(c.text), c.form) << c.text;
}

// Encoding goes byte by byte, so the two bytes C3 BC become "%C3%BC". That literal is split before
// "ber" because a hex escape would take the b as one more digit.
TEST(UrlSyntax, PercentEncodesWhatAQueryCannotHold) {
  struct Case {
    std::string text, encoded;
  } const cases[] = {
      {"https://example.org/a?b=c&d=e", "https://example.org/a?b=c&d=e"},
      {"https://example.org/my page?q=a b", "https://example.org/my%20page?q=a%20b"},
      {"100% #1 [x]", "100%25%20%231%20%5Bx%5D"},
      {"\xC3\xBC"
       "ber\n",
       "%C3%BCber%0A"},
      {"-._~!$&'()*+,;=:@/?", "-._~!$&'()*+,;=:@/?"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncodeForQuery(c.text), c.encoded) << c.text;
}

}  // namespace
}  // namespace qozvar
