// BuildDisplayList against the display fixtures: names, images, order, ids, current flags,
// seeding, limits and the release of every mode handle.
#include "display/display_catalogue.h"

#include <gtest/gtest.h>

#include "display/status_menu.h"
#include "display_fixture.h"
#include "display_rig.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

// "2003 1512x982 - HiDPI @ 60 Hz [x]" per entry, in catalogue order.
std::vector<std::string> Describe(const DisplayEntry& display) {
  // Builds each line from the entry's size, label and rate instead of reading its stored title.
  // The stored title may carry decimals or a pixel size to tell twins apart, so the rates here
  // read "60 Hz" even where the menu shows "60.00 Hz".
  std::vector<std::string> lines;
  for (const DisplayModeEntry& mode : display.modes) {
    lines.push_back(std::to_string(mode.item_id) + " " +
                    ToUtf8(FormatModeTitle(mode.width, mode.height, mode.label, mode.refresh_hz)) +
                    (mode.current ? " [x]" : ""));
  }
  return lines;
}

// `modes` holds the lines Describe must give, in sorted order. `builtin` decides which of the two
// symbol images is expected.
struct CatalogueCase {
  const char* scenario;
  const char* name;
  bool builtin;
  std::vector<std::string> modes;
};

class DisplayListFixtureTest : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(DisplayListFixtureTest, CataloguesTheFixtureEntryByEntry) {
  const CatalogueCase& c = GetParam();
  DisplayRig rig({LoadSingleDisplay(c.scenario)});
  BuildDisplayList(rig.state);

  ASSERT_EQ(rig.state.menu.display_list.size(), 1u);
  const DisplayEntry& display = rig.state.menu.display_list.front();
  EXPECT_EQ(ToUtf8(display.name), c.name);
  // Compares pointers: the entry refers to the image the status state owns and holds no copy of
  // its own.
  EXPECT_EQ(display.image, c.builtin ? rig.state.status.display_symbol_image.get()
                                     : rig.state.status.display2_symbol_image.get());
  EXPECT_EQ(Describe(display), c.modes);
  // Ids are handed out without holes, one per catalogued mode. Ten modes starting at 2000 leave
  // the counter at 2010, and a display without modes leaves it where it was.
  EXPECT_EQ(rig.state.menu.next_menu_item_id, kFirstModeItemId + std::ssize(c.modes));
  for (const DisplayModeEntry& mode : display.modes) {
    // Each entry needs its own mode handle and its display's id, so that it can be used without
    // going back to the display.
    EXPECT_NE(mode.mode, nullptr);
    EXPECT_EQ(mode.display_id, display.display_id);
  }
}

// Because ids are given out before sorting, the number in a line shows where the service listed
// that mode: "2001" heading the panel's list was second there. Changing the sort order should move
// lines here but not renumber them.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DisplayListFixtureTest,
    ::testing::Values(
        // HiDPI first, then by rate and height; the ids follow the service's order.
        CatalogueCase{"builtin_retina_panel",
                      "Built-in Retina Display",
                      true,
                      {"2001 1800x1169 - HiDPI @ 60 Hz", "2003 1512x982 - HiDPI @ 60 Hz [x]",
                       "2005 1352x878 - HiDPI @ 60 Hz", "2007 1147x745 - HiDPI @ 60 Hz",
                       "2000 3024x1964 - Native @ 60 Hz", "2002 1800x1169 - Native @ 60 Hz",
                       "2004 1512x982 - Native @ 60 Hz", "2006 1352x878 - Native @ 60 Hz",
                       "2009 1280x832 - Scaled @ 60 Hz", "2008 1147x745 - Native @ 60 Hz"}},
        // Width is no sort key: 1680x1080 stays before 1920x1080.
        CatalogueCase{"external_144hz",
                      "LG UltraGear",
                      false,
                      {"2004 1280x720 - HiDPI @ 144 Hz", "2003 2560x1440 - Native @ 144 Hz [x]",
                       "2001 2560x1440 - Native @ 60 Hz", "2000 1680x1080 - Native @ 60 Hz",
                       "2002 1920x1080 - Native @ 60 Hz"}},
        CatalogueCase{"display_without_modes", "Display 3", false, {}},
        CatalogueCase{"display_without_current_mode",
                      "Projector",
                      false,
                      {"2000 1920x1080 - Native @ 60 Hz", "2001 1280x720 - Native @ 60 Hz"}},
        // Missing elements and modes without a width or height take no id.
        CatalogueCase{"mode_list_with_gaps",
                      "Capture Card",
                      false,
                      {"2000 1280x720 - Native @ 60 Hz [x]", "2001 720x480 - Native @ 60 Hz"}},
        // Both rates lie within 0.1 Hz of the current one: only the exact one is current.
        CatalogueCase{"external_60hz_twins",
                      "Office Monitor",
                      false,
                      {"2000 1920x1080 - Native @ 60 Hz [x]", "2002 1280x720 - Native @ 60 Hz",
                       "2001 1920x1080 - Native @ 60 Hz"}},
        // A rate that is not a number sorts below every rate; among such modes, height rules.
        CatalogueCase{"rate_unknown",
                      "Capture Stick",
                      false,
                      {"2002 640x480 - Native @ 75 Hz", "2001 1280x720 - Native @ 60 Hz [x]",
                       "2003 1920x1200 - Native @ 60 Hz", "2000 1920x1080 - Native @ 60 Hz"}}),
    [](const auto& param_info) { return std::string(param_info.param.scenario); });

// The panel takes 2000 to 2009, so the second display starts at 2010. Its 1280x720 HiDPI mode,
// 2004 when catalogued alone, becomes 2014 here, and the next free id is 2015.
TEST(DisplayList, NumbersDisplaysOneAfterAnotherAndAsksWithTheModeListOptions) {
  DisplayRig rig(Fixtures({"builtin_retina_panel", "external_144hz"}));
  BuildDisplayList(rig.state);
  ASSERT_EQ(rig.state.menu.display_list.size(), 2u);
  EXPECT_EQ(Describe(rig.state.menu.display_list[1]).front(), "2014 1280x720 - HiDPI @ 144 Hz");
  EXPECT_EQ(rig.state.menu.next_menu_item_id, 2015);
  ASSERT_TRUE(rig.displays().LastModeListOptions().has_value());
  EXPECT_TRUE(rig.displays().LastModeListOptions()->show_duplicate_low_resolution_modes);

  // The options are looked up on every build, so clearing them must show in the very next request.
  rig.state.modes.mode_list_options.reset();
  BuildDisplayList(rig.state);
  EXPECT_FALSE(rig.displays().LastModeListOptions().has_value());
}

// Keys read width x height @ pixel width x pixel height : label : rate, so the zero before
// ":HiDPI" is the pixel height. Lists are stored under the display id written as text.
TEST(DisplayList, SeedsAnEmptyRecentListFromTheCurrentModeWithPixelHeightZero) {
  DisplayRig rig(
      Fixtures({"builtin_retina_panel", "external_144hz", "display_without_current_mode"}));
  rig.state.modes.recent_mode_lists[u"2"];  // present but empty: seeded too
  BuildDisplayList(rig.state);

  EXPECT_EQ(rig.RecentKeys(u"1"), std::vector<std::string>{"1512x982@3024x0:HiDPI:60"});
  EXPECT_EQ(rig.RecentKeys(u"2"), std::vector<std::string>{"2560x1440@2560x0:Native:144"});
  EXPECT_EQ(rig.state.modes.recent_mode_lists.count(u"4"), 0u);  // no current mode, no seed
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -1);  // seeding does not save
}

TEST(DisplayList, LeavesAListWithEntriesAsItIs) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  // Differs from the display's current mode, 2560x1440 at 144 Hz, so a seed added by mistake would
  // show.
  rig.AddRecentMode(u"2", 1920, 1080, 1920, 1080, u"Native", 60.0);
  BuildDisplayList(rig.state);
  EXPECT_EQ(rig.RecentKeys(u"2"), std::vector<std::string>{"1920x1080@1920x1080:Native:60"});
}

TEST(DisplayList, StaysEmptyWhenTheActiveDisplayListFails) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  // This first build succeeds on purpose: the failing one after it must also clear the old
  // entries, give back their handles and reset the id counter, not merely add nothing.
  BuildDisplayList(rig.state);
  rig.displays().failures.active_display_list = 1001;
  BuildDisplayList(rig.state);
  EXPECT_TRUE(rig.state.menu.display_list.empty());
  EXPECT_EQ(rig.state.menu.next_menu_item_id, kFirstModeItemId);
  EXPECT_EQ(rig.displays().LiveModeHandles(), 0);
}

// The limit applies before id 0 is dropped. Of the ids 0 to 9 the first eight, 0 to 7, are taken,
// and without 0 seven remain, so 8 and 9 never appear.
TEST(DisplayList, SkipsDisplayIdZeroAndTakesAtMostEightDisplays) {
  std::vector<FakeDisplay> displays;
  for (DisplayId id = 0; id < 10; ++id) displays.push_back(MakeDisplay(id));
  DisplayRig rig(std::move(displays));
  BuildDisplayList(rig.state);
  std::vector<DisplayId> ids;
  for (const DisplayEntry& display : rig.state.menu.display_list) ids.push_back(display.display_id);
  EXPECT_EQ(ids, (std::vector<DisplayId>{1, 2, 3, 4, 5, 6, 7}));
}

// 2147483648 is 2^31, one more than a signed 32-bit number can hold, so it wraps to -2147483648.
TEST(DisplayList, NamesAnUnnamedDisplayByItsIdReadAsSigned32Bit) {
  DisplayRig rig({MakeDisplay(2147483648u)});
  BuildDisplayList(rig.state);
  ASSERT_EQ(rig.state.menu.display_list.size(), 1u);
  EXPECT_EQ(ToUtf8(rig.state.menu.display_list.front().name), "Display -2147483648");
}

// Two monitors of one model would share a submenu title: each gets its connector, else its id.
TEST(DisplayList, TellsDisplaysOfOneNameApartByTheirConnectors) {
  struct Named {
    std::string name;
    std::string connector;
  };
  // Only names that clash get an addition, so the Dell U2720Q between two equal monitors keeps its
  // plain name. Names are compared after cleaning, which is why " Acme " and "Acme" count as
  // equal. An empty connector falls back to the id for that display alone.
  const struct {
    const char* what;
    std::vector<Named> displays;
    std::vector<std::u16string> names;
  } cases[] = {
      {"twins",
       {{"Dell P2417H", "DP-1"}, {"Dell P2417H", "DP-2"}},
       {u"Dell P2417H (DP-1)", u"Dell P2417H (DP-2)"}},
      {"names that differ stay",
       {{"Dell P2417H", "DP-1"}, {"Dell U2720Q", "DP-2"}, {"Dell P2417H", "HDMI-1"}},
       {u"Dell P2417H (DP-1)", u"Dell U2720Q", u"Dell P2417H (HDMI-1)"}},
      {"no connector: the id",
       {{"LG TV", ""}, {"LG TV", "HDMI-A-1"}},
       {u"LG TV (1)", u"LG TV (HDMI-A-1)"}},
      {"one display", {{"Dell P2417H", "DP-1"}}, {u"Dell P2417H"}},
      {"names equal once cleaned",
       {{" Acme ", "DP-1"}, {"Acme", "DP-2"}},
       {u"Acme (DP-1)", u"Acme (DP-2)"}},
  };
  for (const auto& c : cases) {
    std::vector<FakeDisplay> displays;
    for (const Named& named : c.displays) {
      // Ids count from 1 in list order, which is where the "(1)" of the LG TV without a connector
      // comes from.
      FakeDisplay display = MakeDisplay(static_cast<DisplayId>(displays.size() + 1),
                                        FakeMode{1920, 1080, 60}, {FakeMode{1920, 1080, 60}});
      display.name = named.name;
      display.connector = named.connector;
      displays.push_back(display);
    }
    DisplayRig rig(displays);
    BuildDisplayList(rig.state);
    std::vector<std::u16string> names;
    for (const DisplayEntry& entry : rig.state.menu.display_list) names.push_back(entry.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// Titles that the rate's decimals do not tell apart show the pixel size too; all others stay.
TEST(DisplayList, TellsModesThatShareATitleApartByTheirPixelSize) {
  // The fourth number of a mode is its scale: 3840x2160 at 4 and 1920x1080 at 2 both show as
  // 960x540. Decimals are tried first. With 60, 60 and 59.94 Hz they set the last mode apart, so
  // it gets no pixel size, while the two at 60.00 still clash and do.
  const struct {
    const char* what;
    std::vector<std::optional<FakeMode>> modes;
    std::vector<std::string> titles;  // in catalogue order
  } cases[] = {
      {"GNOME's two 960x540 HiDPI of a 4K monitor",
       {FakeMode{3840, 2160, 60, 4}, FakeMode{1920, 1080, 60, 2}},
       {"960x540 - HiDPI @ 60 Hz (3840x2160)", "960x540 - HiDPI @ 60 Hz (1920x1080)"}},
      {"the decimals kept where they tell one apart",
       {FakeMode{3840, 2160, 60, 4}, FakeMode{1920, 1080, 60, 2}, FakeMode{1920, 1080, 59.94, 2}},
       {"960x540 - HiDPI @ 60.00 Hz (3840x2160)", "960x540 - HiDPI @ 60.00 Hz (1920x1080)",
        "960x540 - HiDPI @ 59.94 Hz"}},
      {"twins of two rates stay as they were",
       {FakeMode{1920, 1080, 60, 1}, FakeMode{1920, 1080, 59.94, 1}},
       {"1920x1080 - Native @ 60.00 Hz", "1920x1080 - Native @ 59.94 Hz"}},
      {"and its two 1280x720 HiDPI",
       {FakeMode{3840, 2160, 60, 3}, FakeMode{2560, 1440, 60, 2}},
       {"1280x720 - HiDPI @ 60 Hz (3840x2160)", "1280x720 - HiDPI @ 60 Hz (2560x1440)"}},
      {"different titles stay",
       {FakeMode{3840, 2160, 60, 2}, FakeMode{2560, 1440, 60, 2}},
       {"1920x1080 - HiDPI @ 60 Hz", "1280x720 - HiDPI @ 60 Hz"}},
      {"one mode", {FakeMode{2560, 1440, 60, 2}}, {"1280x720 - HiDPI @ 60 Hz"}},
  };
  for (const auto& c : cases) {
    // The current mode, at 30 Hz, is in none of the lists, so the titles are checked without a
    // current entry.
    DisplayRig rig({MakeDisplay(1, FakeMode{1280, 720, 30}, c.modes)});
    BuildDisplayList(rig.state);
    ASSERT_EQ(rig.state.menu.display_list.size(), 1u);
    std::vector<std::string> titles;
    for (const DisplayModeEntry& mode : rig.state.menu.display_list[0].modes) {
      // Reads the stored title, which Describe leaves aside, because the additions under test are
      // made there.
      titles.push_back(ToUtf8(mode.title));
    }
    EXPECT_EQ(titles, c.titles) << c.what;
  }
}

// The sum is the number of catalogued modes per fixture. The gaps fixture counts only two, so its
// skipped modes must not keep a handle.
TEST(DisplayList, ReleasesEveryModeHandle) {
  DisplayRig rig(Fixtures({"builtin_retina_panel", "external_144hz", "mode_list_with_gaps"}));
  BuildStatusMenu(rig.state);  // the recent-item tables borrow handles too
  EXPECT_EQ(rig.displays().LiveModeHandles(), 10 + 5 + 2);
  // A rebuild has to release the first menu's handles as well as take new ones. If it did not, the
  // count would be 34 instead of 17.
  BuildStatusMenu(rig.state);
  EXPECT_EQ(rig.displays().LiveModeHandles(), 10 + 5 + 2);
  ReleaseDisplayList(rig.state);
  EXPECT_TRUE(rig.state.menu.display_list.empty());
  EXPECT_EQ(rig.displays().LiveModeHandles(), 0);
}

}  // namespace
}  // namespace qozvar::testing
