// Monitor names and identities read from EDID bytes, including damaged ones.
#include "platform/display_rules/edid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/edid_bytes.h"

namespace qozvar {
namespace {

// EDID stores the manufacturer id high byte first, but the product code and serial number low byte
// first. No byte repeats within a field here, so a reader that mixes up the two orders fails.
TEST(Edid, ReadsTheIdentityFields) {
  const std::vector<std::uint8_t> edid = MakeEdid({.manufacturer_id = 0x10AC,
                                                   .product_code = 0xA0C4,
                                                   .serial_number = 0x4C4A3130,
                                                   .name = "U2720Q"});
  const std::optional<EdidIdentity> identity = EdidIdentityOf(edid);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(*identity, (EdidIdentity{0x10AC, 0xA0C4, 0x4C4A3130}));
}

struct NameCase {
  const char* what;
  // Held as std::string because one case has a NUL inside, where a C string would end.
  std::string descriptor_text;  // up to 13 bytes, as stored
  std::string name;
};

class EdidNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EdidNameTest, GivesACleanPrintableName) {
  const std::vector<std::uint8_t> edid = MakeEdid({.name = GetParam().descriptor_text});
  EXPECT_EQ(EdidMonitorName(edid), GetParam().name);
}

// A newline or NUL ends the text, and spaces at either end are trimmed. The bytes 0x01 and 0x1B
// drop out while the text after them stays, so "[2J" is kept, but nothing after 0x7F or 0xE9 is
// expected in the name. The literal is split before "C" because "\x7fC" would read as one longer
// hex escape. The 13 characters of "full length" leave no room for a newline, so the end of the
// field has to end the name.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, EdidNameTest,
    ::testing::Values(NameCase{"full length", "DELL U2720Q12", "DELL U2720Q12"},
                      NameCase{"ended and padded", "LG HDR 4K\n   ", "LG HDR 4K"},
                      NameCase{"leading spaces", "  Panel\n", "Panel"},
                      NameCase{"control characters",
                               "AB\x01\x1b[2J\x7f"
                               "C\n",
                               "AB[2J"},
                      NameCase{"bytes beyond ASCII",
                               "Caf\xe9 \xff\xfe"
                               "Z\n",
                               "Caf"},
                      NameCase{"NUL inside", std::string("AB\0CD\n", 6), "AB"},
                      NameCase{"only spaces", "      \n", ""},
                      NameCase{"nothing printable", "\x01\x02\x80\n", ""}),
    [](const ::testing::TestParamInfo<NameCase>& test) {
      // GoogleTest takes only letters, digits and underscores in these names, and they must be
      // unique.
      std::string name = test.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(Edid, TakesTheNameFromAnyOfTheFourDescriptors) {
  for (int slot = 0; slot < 4; ++slot) {
    const std::vector<std::uint8_t> edid = MakeEdid({.name = "Side", .name_slot = slot});
    EXPECT_EQ(EdidMonitorName(edid), "Side") << "descriptor " << slot;
  }
}

// The first name descriptor may be blank or hold only padding; the name is in a later one.
TEST(Edid, TakesTheFirstNameDescriptorThatIsNotBlank) {
  for (const std::string& blank : {std::string(), std::string("   \n"), std::string("\0\n", 2)}) {
    std::vector<std::uint8_t> edid = MakeEdid({.name = blank, .name_slot = 1});
    // Written after the checksum was first made, so the helper has to leave the block valid;
    // otherwise the name would come back empty.
    PutNameDescriptor(edid, 3, "Later");
    EXPECT_EQ(EdidMonitorName(edid), "Later");
  }
  std::vector<std::uint8_t> both = MakeEdid({.name = "First", .name_slot = 1});
  PutNameDescriptor(both, 2, "Later");
  EXPECT_EQ(EdidMonitorName(both), "First");
}

TEST(Edid, HasNoNameWithoutANameDescriptor) {
  const std::vector<std::uint8_t> edid = MakeEdid({.name = "", .name_slot = -1});
  // Shows that the empty name below comes from the absent descriptor, not from a rejected block.
  EXPECT_TRUE(IsValidEdid(edid));
  EXPECT_EQ(EdidMonitorName(edid), "");
}

// A short block, a wrong checksum or a wrong header carry neither a name nor an identity.
TEST(Edid, IgnoresDamagedBlocks) {
  const std::vector<std::uint8_t> good = MakeEdid({.name = "Good"});
  std::vector<std::uint8_t> short_block(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> bad_checksum = good;
  bad_checksum[127] ^= 0x01;
  std::vector<std::uint8_t> bad_header = good;
  bad_header[0] = 0x01;
  // The header byte went from 0 to 1, so the last byte drops by one, modulo 256, to keep the sum.
  // Only the header check can then reject this block.
  bad_header[127] = static_cast<std::uint8_t>(bad_header[127] - 1);  // checksum still right
  std::vector<std::uint8_t> empty;

  for (const auto* damaged : {&short_block, &bad_checksum, &bad_header, &empty}) {
    EXPECT_FALSE(IsValidEdid(*damaged));
    EXPECT_EQ(EdidMonitorName(*damaged), "");
    EXPECT_FALSE(EdidIdentityOf(*damaged).has_value());
  }
}

TEST(Edid, ReadsOnlyTheBaseBlockOfALongerEdid) {
  std::vector<std::uint8_t> edid = MakeEdid({.name = "Base"});
  // Only the 128 new bytes get the filler; the base block and its checksum stay as they were.
  edid.resize(256, 0xFC);  // an extension block of junk
  EXPECT_EQ(EdidMonitorName(edid), "Base");
}

}  // namespace
}  // namespace qozvar
