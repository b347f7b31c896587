// The KDE back end's pure part: the EDID text KWin sends.
#include <gtest/gtest.h>

#include "platform/kde/base64.h"

namespace qozvar::kde {
namespace {

// Four characters carry three bytes. Whitespace from wrapped lines is skipped, while bad text
// gives no value at all instead of the bytes read so far.
TEST(DecodeBase64, ReadsPaddedUnpaddedAndWrappedTextAndRejectsOtherCharacters) {
  using Bytes = std::vector<std::uint8_t>;
  // Empty text is valid and gives an empty list, which differs from nullopt.
  EXPECT_EQ(DecodeBase64(""), Bytes{});
  EXPECT_EQ(DecodeBase64("TWFu"), (Bytes{'M', 'a', 'n'}));
  EXPECT_EQ(DecodeBase64("TWE="), (Bytes{'M', 'a'}));
  // Three characters hold 18 bits: two whole bytes, with the last two bits dropped. Padding is not
  // needed for this.
  EXPECT_EQ(DecodeBase64("TWE"), (Bytes{'M', 'a'}));
  EXPECT_EQ(DecodeBase64("TQ=="), (Bytes{'M'}));
  EXPECT_EQ(DecodeBase64("TW\nFu"), (Bytes{'M', 'a', 'n'}));
  // The characters stand for 62, 63, 62, 63; their 24 bits regroup as FB FF BF.
  EXPECT_EQ(DecodeBase64("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
  EXPECT_EQ(DecodeBase64("TW*u"), std::nullopt);
  EXPECT_EQ(DecodeBase64("TQ==TQ=="), std::nullopt);  // text after the padding
  // One character carries six bits, too few for a byte.
  EXPECT_EQ(DecodeBase64("TWFuT"), std::nullopt);     // a lone last character
}

}  // namespace
}  // namespace qozvar::kde
