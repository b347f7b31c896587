// Display ids from a monitor's identity: the same monitor gets the same id from every back end
// and in every release, since the recent-modes file is keyed by them.
#include "platform/display_rules/display_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/edid_bytes.h"
#include "support/scratch_folder.h"

namespace qozvar {
namespace {

struct EdidIdCase {
  std::optional<EdidIdentity> edid;
  const char* connector;
  DisplayId id;  // as recent-modes files written by earlier releases hold it
};

// Ids that the X11 back end gave before identities were texts.
const EdidIdCase kEarlierIds[] = {
    {EdidIdentity{0x10AC, 0xA0C4, 0x4C4A3130}, "DP-1", 0x5EF5354Au},
    {EdidIdentity{0x10AC, 0xA0C4, 0x4C4A3130}, "DP-2", 0x5DF533B7u},
    {EdidIdentity{0x10AC, 0xA0C4, 1234}, "HDMI-1", 0xC4F0C313u},
    {EdidIdentity{0x30E4, 0x0001, 0}, "eDP-1", 0x0826FF39u},
    {EdidIdentity{0x4C2D, 0x0E39, 0}, "HDMI-A-1", 0x872F6B11u},
    {EdidIdentity{0x0000, 0x0000, 0}, "DUMMY0", 0x50BA7431u},         // no letters in the code
    {EdidIdentity{0xFFFF, 0xFFFF, 0xFFFFFFFF}, "DP-3", 0x25A91405u},  // top bit set
    {std::nullopt, "DUMMY0", 0xC37F0E51u},
    {std::nullopt, "DUMMY1", 0xC27F0CBEu},
    {std::nullopt, "eDP-1", 0xC659DEDEu},
    {std::nullopt, "", 0x811C9DC5u},
};

TEST(DisplayIdentity, FormerIdsAreThoseOfEarlierReleases) {
  for (const EdidIdCase& c : kEarlierIds) {
    EXPECT_EQ(FormerDisplayIdFor(FormerIdentityFromEdid(c.edid, c.connector)), c.id) << c.connector;
  }
  EXPECT_EQ(FormerDisplayIdFor({"DEL", "0xa0c4", "0x4d2", "HDMI-1"}), 0xC4F0C313u);
  EXPECT_EQ(FormerDisplayIdFor({"DEL", "DELL U2720Q", "ABC123", "DP-1"}),
            DisplayIdFor({"DEL", "DELL U2720Q", "ABC123", "DP-1"}));
}

TEST(DisplayIdentity, SpellsTheEdidAsTheCompositorsDo) {
  struct Case {
    EdidContent edid;
    DisplayIdentity identity;
  };
  const Case cases[] = {
      {{.manufacturer_id = 0x10AC,
        .product_code = 0xA0C4,
        .serial_number = 1234,
        .name = {},
        .name_slot = -1},
       {"DEL", "0xA0C4", "0x000004D2", "DP-1"}},
      {{.manufacturer_id = 0x10AC, .name = "DELL P2417H", .serial_text = "CW6Y77"},
       {"DEL", "DELL P2417H", "CW6Y77", "DP-1"}},
      {{.manufacturer_id = 0, .product_code = 0, .serial_number = 0, .name = "Panel"},
       {"0x0000", "Panel", "0x00000000", "DP-1"}},
  };
  for (const Case& c : cases) {
    const DisplayIdentity identity = IdentityFromEdid(MakeEdid(c.edid), "DP-1");
    EXPECT_EQ(identity.vendor, c.identity.vendor);
    EXPECT_EQ(identity.product, c.identity.product);
    EXPECT_EQ(identity.serial, c.identity.serial);
    EXPECT_EQ(identity.connector, "DP-1");
  }
  EXPECT_EQ(DisplayIdFor(IdentityFromEdid({}, "DUMMY0")), 0xC37F0E51u);
}

// One monitor (LG, "LG TV", serial number 0x01010101) as each display system reports it:
// the X server and KWin hand over its EDID, Mutter spells the numbers in lower case, wlroots
// names the make in full (older sway by its code).
TEST(DisplayIdentity, OneMonitorHasOneIdWhicheverSystemReportsIt) {
  testing::ScratchFolder folder;
  testing::WriteWholeFile(folder / "pnp.ids", "GSL\tGoldstar\nGSM\tLG Electronics\n");
  const ManufacturerCodes codes = ManufacturerCodes::FromFile(folder / "pnp.ids");
  const auto with_code = [&](DisplayIdentity identity) {
    return DisplayIdFor(WithManufacturerCode(std::move(identity), codes));
  };
  struct Case {
    EdidContent edid;
    std::vector<DisplayIdentity> reported;
  };
  const Case cases[] = {
      {{.manufacturer_id = 0x1E6D, .product_code = 0x5B7F, .name = "LG TV"},
       {{"GSM", "LG TV", "0x01010101", "HDMI-A-1"},
        {"LG Electronics", "LG TV", "0x01010101", "HDMI-A-1"},
        {"lg electronics", "LG TV", "0x1010101", "HDMI-A-1"}}},
      {{.manufacturer_id = 0x1E6D, .product_code = 0x5B7F, .name = {}, .name_slot = -1},
       {{"GSM", "0x5b7f", "0x01010101", "HDMI-A-1"},
        {"LG Electronics", "0x5B7F", "0x01010101", "HDMI-A-1"},
        {"0x1E6D", "0X5B7F", "0x01010101", "HDMI-A-1"}}},
      {{.manufacturer_id = 0x1E6D, .name = "LG TV", .serial_text = "205NTAB1"},
       {{"GSM", "LG TV", "205NTAB1", "HDMI-A-1"},
        {"LG Electronics", "LG TV", "205NTAB1", "HDMI-A-1"}}},
  };
  for (const Case& c : cases) {
    const DisplayId id = DisplayIdFor(IdentityFromEdid(MakeEdid(c.edid), "HDMI-A-1"));
    for (const DisplayIdentity& reported : c.reported) {
      EXPECT_EQ(with_code(reported), id) << reported.vendor << " " << reported.product;
    }
  }
  // A make the table does not know stays a text of its own.
  EXPECT_NE(with_code({"Goldstar Company Ltd", "LG TV", "0x01010101", "HDMI-A-1"}),
            with_code({"GSM", "LG TV", "0x01010101", "HDMI-A-1"}));
}

TEST(DisplayIdentity, NamesAMonitorByItsProductUnlessThatIsACode) {
  EXPECT_EQ(ProductName({"GSM", "LG TV", "", ""}), "LG TV");
  EXPECT_EQ(ProductName({"GSM", "0x5B7F", "", ""}), "");
  EXPECT_EQ(ProductName({"Acme", "Panel", "", ""}), "");
  EXPECT_EQ(ProductName({"headless", "headless", "", ""}), "");
  EXPECT_EQ(ProductName({"", "", "", "DP-1"}), "");
}

TEST(ManufacturerCodes, ReadsPnpIdsAndSkipsWhatIsNotAnEntry) {
  testing::ScratchFolder folder;
  testing::WriteWholeFile(folder / "pnp.ids",
                          "# comment\nDEL\tDell Inc.\r\nDEC\tDell Inc.\nbad\tLower\n"
                          "ABCD\tToo long\nNOTAB\n");
  const ManufacturerCodes codes = ManufacturerCodes::FromFile(folder / "pnp.ids");
  EXPECT_EQ(codes.CodeOf("Dell Inc."), "DEL");
  EXPECT_EQ(codes.CodeOf("DELL INC."), "DEL");
  EXPECT_EQ(codes.CodeOf("Lower"), std::nullopt);
  EXPECT_EQ(codes.CodeOf("Too long"), std::nullopt);
  EXPECT_EQ(ManufacturerCodes::FromFile(folder / "missing").CodeOf("Dell Inc."), std::nullopt);
}

TEST(DisplayIdentity, IsTheConnectorsHashWithoutAMonitor) {
  // Published FNV-1a test values.
  EXPECT_EQ(DisplayIdFor({"", "", "", "a"}), 0xE40C292Cu);
  EXPECT_EQ(DisplayIdFor({"", "", "", "foobar"}), 0xBF9CF968u);
}

TEST(DisplayIdentity, TellsMonitorsAndConnectorsApart) {
  const std::vector<DisplayId> ids = {
      DisplayIdFor({"DEL", "0xA0C4", "0x4D2", "DP-1"}),
      DisplayIdFor({"DEL", "0xA0C4", "0x4D2", "DP-2"}),
      DisplayIdFor({"DEL", "0xA0C4", "0x4D3", "DP-1"}),
      DisplayIdFor({"", "", "", "DP-1"}),
      // Named fields, as a compositor reads them from the EDID's descriptors.
      DisplayIdFor({"DEL", "DELL U2720Q", "ABC123", "DP-1"}),
      DisplayIdFor({"DEL", "DELL U2720Q", "ABC124", "DP-1"}),
      // The field borders count: the texts do not just run together.
      DisplayIdFor({"DE", "LDELL U2720Q", "ABC123", "DP-1"}),
      // An unparsable number is kept as text.
      DisplayIdFor({"DEL", "0xA0C4G", "0x4D2", "DP-1"}),
      DisplayIdFor({"Del", "0xA0C4", "0x4D2", "DP-1"}),
      DisplayIdFor({"DEL", "0x1A0C4", "0x4D2", "DP-1"}),
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]) << i << " and " << j;
  }
  EXPECT_EQ(DisplayIdFor({"DEL", "DELL U2720Q", "ABC123", "DP-1"}), ids[4]);
}

TEST(DisplayIdentity, RepeatedIdsBecomeDistinctTheSameWayEveryTime) {
  std::vector<DisplayId> ids = {7, 9, 7, 7, 9};
  std::vector<DisplayId> again = ids;
  MakeDisplayIdsDistinct(ids);
  MakeDisplayIdsDistinct(again);
  EXPECT_EQ(ids, again);
  EXPECT_EQ(ids[0], 7u);  // the first keeps its id
  EXPECT_EQ(ids[1], 9u);
  EXPECT_EQ(ids[2], 0xD3E99313u);  // as earlier releases made it
  std::vector<DisplayId> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
}

}  // namespace
}  // namespace qozvar
