// Display ids from a monitor's identity: the same monitor gets the same id from every back end
// and in every release, since the recent-modes file is keyed by them.
#include "platform/display_rules/display_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(DisplayIdentity, KeepsTheIdsOfEarlierReleases) {
  for (const EdidIdCase& c : kEarlierIds) {
    EXPECT_EQ(DisplayIdFor(IdentityFromEdid(c.edid, c.connector)), c.id) << c.connector;
  }
}

TEST(DisplayIdentity, SpellsTheEdidNumbersAsTheCompositorsDo) {
  const DisplayIdentity identity = IdentityFromEdid(EdidIdentity{0x10AC, 0xA0C4, 1234}, "DP-1");
  EXPECT_EQ(identity.vendor, "DEL");
  EXPECT_EQ(identity.product, "0xA0C4");
  EXPECT_EQ(identity.serial, "0x000004D2");
  EXPECT_EQ(identity.connector, "DP-1");
  EXPECT_EQ(IdentityFromEdid(EdidIdentity{0, 0, 0}, "X").vendor, "0x0000");
}

TEST(DisplayIdentity, ReadsTheNumbersInAnySpelling) {
  const DisplayId id = DisplayIdFor({"DEL", "0xA0C4", "0x000004D2", "HDMI-1"});
  EXPECT_EQ(id, 0xC4F0C313u);
  EXPECT_EQ(DisplayIdFor({"DEL", "0xa0c4", "0x4d2", "HDMI-1"}), id);
  EXPECT_EQ(DisplayIdFor({"0x10AC", "0XA0C4", "0x4D2", "HDMI-1"}), id);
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
