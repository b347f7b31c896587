// BuildStatusMenu item by item: titles, ids, checkmarks, enabled state, separators, images,
// the recent section and its tables; FindMenuItemByTag's search order.
#include "display/status_menu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"
#include "display_fixture.h"
#include "display_rig.h"
#include "services/text_conversions.h"

namespace qozvar::testing {
namespace {

using Lines = std::vector<std::string>;

// The end of the menu, the same with or without displays. In outline lines "-" is a separator, and
// other items start with their id.
const Lines kFixedItems = {"-", "1 About Qoz-Var...", "-", "3 Buy me a Coffee",
                           "-", "2 Start at Login",   "-", "4 Quit"};

// Takes the first list by value and appends to that copy, so a shared constant such as kFixedItems
// can be passed without being changed.
Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The placeholder has the id -1, which the outlines also show for the recent section's heading, so
// it cannot be confused with a mode item.
TEST(StatusMenu, ShowsTheDisabledPlaceholderWhenNoDisplayIsActive) {
  DisplayRig rig;
  BuildStatusMenu(rig.state);
  EXPECT_EQ(rig.Outline(), Concat({"-1 No displays detected! [disabled]"}, kFixedItems));
  const FakeMenuItem* quit = rig.StatusMenu()->FindItem(kQuitItemId);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->Title(), "Quit");
  EXPECT_EQ(quit->Shortcut(), (MenuShortcut{.command = true, .key = "q"}));
}

// Ids are handed out across displays before any recent item gets one: ten modes take 2000 to 2009,
// five take 2010 to 2014, and the two recent items follow as 2015 and 2016. Within a submenu the
// HiDPI modes come first and a separator divides them from the rest, so ids do not rise from line
// to line. The running mode is checked twice, once as a recent item and once in the catalogue
// part.
TEST(StatusMenu, LaysOutTwoDisplaysWithRecentSectionsAfterTheCatalogueIds) {
  DisplayRig rig(Fixtures({"builtin_retina_panel", "external_144hz"}));
  BuildStatusMenu(rig.state);
  const Lines expected = Concat({"> Built-in Retina Display {image}",
                                 "  -1 Most recent display modes [disabled]",
                                 "  2015 1512x982 - HiDPI @ 60 Hz [x]",
                                 "  -",
                                 "  2001 1800x1169 - HiDPI @ 60 Hz",
                                 "  2003 1512x982 - HiDPI @ 60 Hz [x]",
                                 "  2005 1352x878 - HiDPI @ 60 Hz",
                                 "  2007 1147x745 - HiDPI @ 60 Hz",
                                 "  -",
                                 "  2000 3024x1964 - Native @ 60 Hz",
                                 "  2002 1800x1169 - Native @ 60 Hz",
                                 "  2004 1512x982 - Native @ 60 Hz",
                                 "  2006 1352x878 - Native @ 60 Hz",
                                 "  2009 1280x832 - Scaled @ 60 Hz",
                                 "  2008 1147x745 - Native @ 60 Hz",
                                 "> LG UltraGear {image}",
                                 "  -1 Most recent display modes [disabled]",
                                 "  2016 2560x1440 - Native @ 144 Hz [x]",
                                 "  -",
                                 "  2014 1280x720 - HiDPI @ 144 Hz",
                                 "  -",
                                 "  2013 2560x1440 - Native @ 144 Hz [x]",
                                 "  2011 2560x1440 - Native @ 60 Hz",
                                 "  2010 1680x1080 - Native @ 60 Hz",
                                 "  2012 1920x1080 - Native @ 60 Hz"},
                                kFixedItems);
  EXPECT_EQ(rig.Outline(), expected);

  const FakeMenu& menu = *rig.StatusMenu();
  // The images are compared by address: the two displays must use the two shared images held in
  // the state, not copies of them.
  EXPECT_EQ(menu.Item(0)->ItemImage(), rig.state.status.display_symbol_image.get());
  EXPECT_EQ(menu.Item(1)->ItemImage(), rig.state.status.display2_symbol_image.get());
  // With automatic enabling on, AppKit decides itself which items are enabled and would override
  // the disabled state set on the heading.
  EXPECT_FALSE(menu.Item(0)->SubmenuData()->AutoenablesItems());
  EXPECT_EQ(rig.app().LastStatusItem()->menu, rig.fake.toolkit.menus.NativeMenu(0));
  // The next free id comes right after the last recent item, 2016.
  EXPECT_EQ(rig.state.menu.next_menu_item_id, 2017);
}

TEST(StatusMenu, FillsTheRecentItemTablesWithTheCatalogueEntrysValues) {
  DisplayRig rig(Fixtures({"builtin_retina_panel", "external_144hz"}));
  BuildStatusMenu(rig.state);
  // A reference, not a copy, so the size check after the second build reads the rebuilt tables.
  const RecentItemTables& tables = rig.state.menu.recent_item_tables;
  EXPECT_EQ(tables.size(), 2u);
  const RecentItem& first = tables.at(2015);
  EXPECT_EQ(first.display_id, 1u);
  // The table holds the mode weakly and display_list owns it, so lock() gives a mode only while
  // the catalogue keeps it. modes is in menu order: index 1 is the second HiDPI line, item 2003,
  // not the item with id 2001.
  EXPECT_EQ(first.mode.lock(), rig.state.menu.display_list[0].modes[1].mode);
  EXPECT_EQ(first.width, 1512);
  EXPECT_EQ(first.height, 982);
  EXPECT_EQ(first.pixel_width, 3024);
  EXPECT_EQ(first.pixel_height, 1964);  // not the seeded entry's 0
  EXPECT_EQ(first.label, u"HiDPI");
  // The table keeps the catalogue's rate as it is, 0.0 here, although the item's title reads 60
  // Hz.
  EXPECT_EQ(first.refresh_hz, 0.0);
  EXPECT_EQ(tables.at(2016).display_id, 2u);
  EXPECT_EQ(tables.count(2000), 0u);  // catalogue items are never entered

  BuildStatusMenu(rig.state);
  EXPECT_EQ(tables.size(), 2u);  // emptied before every build
}

// A list entry alone does not bring up the recent section; it needs a mode to match. With none,
// the submenu has neither heading nor separator, just the placeholder.
TEST(StatusMenu, ShowsOnlyThePlaceholderForADisplayWithoutModes) {
  DisplayRig rig({LoadSingleDisplay("display_without_modes")});
  BuildStatusMenu(rig.state);
  ASSERT_EQ(rig.RecentKeys(u"3").size(), 1u);  // seeded, but nothing to match
  EXPECT_EQ(rig.SubmenuOutline(0), Lines{"-1 No Resolutions Available"});
  EXPECT_EQ(rig.Outline().front(), "> Display 3 {image}");
}

// Sizes in titles are pixels divided by the scale: 2880x1800 at 2.0 reads 1440x900. There is no
// second group to divide off, so no separator follows.
TEST(StatusMenu, PutsNoSeparatorInAListOfOnlyHiDpiModes) {
  DisplayRig rig({MakeDisplay(7, FakeMode{2880, 1800, 60, 2.0},
                              {FakeMode{2880, 1800, 60, 2.0}, FakeMode{2560, 1600, 60, 2.0}})});
  // A filled list also keeps the build from seeding the running mode, which would match and add a
  // recent section with a separator of its own.
  rig.AddRecentMode(u"7", 1024, 640, 2048, 1280, u"HiDPI", 60);  // matches nothing
  BuildStatusMenu(rig.state);
  EXPECT_EQ(rig.SubmenuOutline(0),
            (Lines{"2000 1440x900 - HiDPI @ 60 Hz [x]", "2001 1280x800 - HiDPI @ 60 Hz"}));
}

// Labels are recorded as shown; one recorded in another of the seven languages names its kind.
TEST(StatusMenu, MatchesRecentLabelsByTheirKindInAnyLanguage) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  rig.AddRecentMode(u"2", 2560, 1440, 2560, 1440, u"Nativ", 144);
  rig.AddRecentMode(u"2", 1280, 720, 2560, 1440, u"HiDPI", 144);
  rig.AddRecentMode(u"2", 1920, 1080, 1920, 1080, u"Natif", 60);
  // This entry is dropped without leaving a gap: the five modes take 2000 to 2004, and the three
  // matching entries take 2005 to 2007.
  rig.AddRecentMode(u"2", 1680, 1080, 1680, 1080, u"Natural", 60);  // no label's text
  BuildStatusMenu(rig.state);
  const Lines submenu = rig.SubmenuOutline(0);
  ASSERT_GE(submenu.size(), 5u);
  // The titles show the label of the matched mode, so entries recorded as "Nativ" and "Natif" both
  // read Native.
  EXPECT_EQ(
      Lines(submenu.begin(), submenu.begin() + 5),
      (Lines{"-1 Most recent display modes [disabled]", "2005 2560x1440 - Native @ 144 Hz [x]",
             "2006 1280x720 - HiDPI @ 144 Hz", "2007 1920x1080 - Native @ 60 Hz", "-"}));
}

// A display running a mode at a fractional scale (KDE's and wlroots' 150 %) seeds a recent entry
// that is its own menu entry, shown checked at the top, and restored once the display left it.
TEST(StatusMenu, ASeededEntryAtAnyScaleIsTheRunningModesOwnEntry) {
  // Many of these pairs do not divide evenly: 1366 at 1.5 is about 910.67. The seeded entry and
  // the catalogue must arrive at the same whole size, or the entry would not find its own mode.
  const std::pair<std::int64_t, std::int64_t> sizes[] = {
      {1366, 768},  {1920, 1080}, {1920, 1200}, {2256, 1504}, {2560, 1440},
      {2560, 1600}, {2880, 1800}, {3000, 2000}, {3456, 2234}, {3840, 2160}};
  const double scales[] = {1.25, 1.5, 1.75, 2, 2.25, 2.5, 3};
  for (const auto& [width, height] : sizes) {
    for (const double scale : scales) {
      const std::string what =
          std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(scale);
      const FakeMode scaled{width, height, 60, scale};
      const FakeMode native{width, height, 60, 1};
      DisplayRig rig({MakeDisplay(5, scaled, {native, scaled})});
      BuildStatusMenu(rig.state);
      const std::vector<std::string> submenu = rig.SubmenuOutline(0);
      ASSERT_GE(submenu.size(), 3u) << what;
      ASSERT_EQ(submenu[0], "-1 Most recent display modes [disabled]") << what;
      // The recent item has the title and checkmark of the catalogue's item for the mode.
      const std::string recent = submenu[1].substr(submenu[1].find(' '));
      EXPECT_NE(recent.find("[x]"), std::string::npos) << what << ": " << submenu[1];
      // Starts at the third line, past the heading and the recent item itself, so exactly one
      // match means one catalogue item for the same mode. The unscaled mode of the same pixel size
      // must not match too.
      EXPECT_EQ(std::count_if(submenu.begin() + 2, submenu.end(),
                              [&](const std::string& item) {
                                // A separator is "-" without a space; substr with npos would
                                // throw, so the position is tested first.
                                const std::size_t space = item.find(' ');
                                return space != std::string::npos && item.substr(space) == recent;
                              }),
                1)
          << what << ": " << submenu[1];

      // The display leaves the scaled mode for the native one, and the entry seeded by the build
      // above is all the restore has to bring it back.
      rig.displays().Find(5)->current = native;
      RestoreLastModes(rig.state);
      const std::vector<FakeSwitch> expected = {{5, scaled, ChangeAnswer::kApplied}};
      EXPECT_EQ(rig.displays().Switches(), expected) << what;
    }
  }
}

TEST(StatusMenu, ShowsTwoRecentEntriesOfTheSameModeEachWithItsCheckmark) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  // A later record of the seeded mode, with its real pixel height, then the seeded one.
  rig.AddRecentMode(u"2", 2560, 1440, 2560, 1440, u"Native", 144);
  // A pixel height of 0 still matches the mode with 1440. Both entries lead to one mode and are
  // not merged, so they get separate ids, 2005 and 2006.
  rig.AddRecentMode(u"2", 2560, 1440, 2560, 0, u"Native", 144);
  BuildStatusMenu(rig.state);
  const Lines submenu = rig.SubmenuOutline(0);
  ASSERT_GE(submenu.size(), 4u);
  EXPECT_EQ(
      Lines(submenu.begin(), submenu.begin() + 4),
      (Lines{"-1 Most recent display modes [disabled]", "2005 2560x1440 - Native @ 144 Hz [x]",
             "2006 2560x1440 - Native @ 144 Hz [x]", "-"}));
}

// Two modes that would share a title show their rates with two decimals, every other title
// stays whole; a recent entry takes the mode with its own rate, not the first within 0.1 Hz.
TEST(StatusMenu, TellsModesThatLookAlikeApartAndMatchesEachRecentEntryToItsOwnRate) {
  // The 60.0 twin is listed first and lies 0.06 Hz from the remembered 59.94, within the
  // tolerance, so a first-match search would pick the wrong item. Both rates would round to 60 in
  // a title, hence the decimals for these two alone.
  DisplayRig rig({MakeDisplay(
      3, FakeMode{1920, 1080, 60},
      {FakeMode{1920, 1080, 60}, FakeMode{1280, 720, 60.0}, FakeMode{1280, 720, 59.94}})});
  rig.AddRecentMode(u"3", 1280, 720, 1280, 720, u"Native", 59.94);
  BuildStatusMenu(rig.state);
  EXPECT_EQ(rig.SubmenuOutline(0),
            (Lines{"-1 Most recent display modes [disabled]", "2003 1280x720 - Native @ 59.94 Hz",
                   "-", "2000 1920x1080 - Native @ 60 Hz [x]", "2001 1280x720 - Native @ 60.00 Hz",
                   "2002 1280x720 - Native @ 59.94 Hz"}));
  EXPECT_EQ(rig.state.menu.recent_item_tables.at(2003).refresh_hz, 59.94);
}

// Twins within 0.1 Hz of each other are told apart: only the one the display runs is checked.
TEST(StatusMenu, ChecksOnlyTheTwinWhoseRateTheDisplayRuns) {
  // No recent entry is added, so the build seeds one from the running 59.94 Hz mode, and that item
  // is checked as well. Ids follow the order in which the display lists its modes, while the lines
  // are sorted: 2002 stands above 2000 and 2001.
  DisplayRig rig({MakeDisplay(
      3, FakeMode{1280, 720, 59.94},
      {FakeMode{1280, 720, 60.0}, FakeMode{1280, 720, 59.94}, FakeMode{1920, 1080, 60}})});
  BuildStatusMenu(rig.state);
  EXPECT_EQ(rig.SubmenuOutline(0),
            (Lines{"-1 Most recent display modes [disabled]",
                   "2003 1280x720 - Native @ 59.94 Hz [x]", "-", "2002 1920x1080 - Native @ 60 Hz",
                   "2000 1280x720 - Native @ 60.00 Hz", "2001 1280x720 - Native @ 59.94 Hz [x]"}));
}

TEST(StatusMenu, ChecksStartAtLoginAfterEveryBuildWhenEnabled) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  rig.state.start_at_login_enabled = 1;
  // Each build makes a new menu, so the checkmark has to be set again; the second round would
  // catch one that was set on the first menu only. The item is looked up anew each time, as the
  // earlier one belongs to the replaced menu.
  for (int build = 0; build < 2; ++build) {
    BuildStatusMenu(rig.state);
    const FakeMenuItem* item = rig.StatusMenu()->FindItem(kStartAtLoginItemId);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Checked());
  }
  EXPECT_EQ(rig.fake.toolkit.menus.MenusMade(), 2);
  // The replaced menu is released exactly once; the second one is still in use.
  EXPECT_EQ(rig.fake.log->Count("menus.ReleaseMenu 0"), 1u);
}

TEST(StatusMenu, BuildsTheMenuEvenWithoutAStatusItem) {
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  rig.state.status.status_item.reset();
  BuildStatusMenu(rig.state);
  // Ten lines for the display: its title, the heading, the recent item and a separator, then one
  // HiDPI mode, a separator and four others.
  EXPECT_EQ(rig.Outline().size(), 10u + kFixedItems.size());
  // The menu is complete, but with the status item reset nothing may have been attached to it.
  EXPECT_EQ(rig.app().LastStatusItem()->menus_attached, 0);
}

// Tag 9 is found in A1, two levels down, before the one directly in B, because A is searched to
// its end first. Tag 5 is found at the top level although B, which also holds a 5, comes earlier
// in the menu.
TEST(FindMenuItemByTag, PrefersTheMenusOwnItemsThenSearchesSubmenusDepthFirst) {
  FakeToolkit toolkit;
  FakeMenuServices& menus = toolkit.menus;
  menus.NewPopupMenu(0);
  menus.BeginSubmenu("A");
  menus.BeginSubmenu("A1");
  menus.AppendMenuItem(9, "deep nine");
  menus.EndSubmenu();
  menus.EndSubmenu();
  menus.BeginSubmenu("B");
  menus.AppendMenuItem(9, "shallow nine");
  menus.AppendMenuItem(5, "five in B");
  menus.EndSubmenu();
  menus.AppendMenuItem(5, "top five");
  PlatformMenu* menu = menus.NativeMenu(0);

  const struct {
    MenuItemId tag;
    const char* title;
  } cases[] = {{9, "deep nine"}, {5, "top five"}, {6, nullptr}};
  for (const auto& c : cases) {
    PlatformMenuItem* found = FindMenuItemByTag(menu, c.tag);
    if (c.title == nullptr) {
      EXPECT_EQ(found, nullptr) << c.tag;
    } else {
      ASSERT_NE(found, nullptr) << c.tag;
      EXPECT_EQ(found->Title(), c.title);
    }
  }
  // A null menu is a valid argument and gives null, so callers can search before a menu exists.
  EXPECT_EQ(FindMenuItemByTag(nullptr, 9), nullptr);
}

}  // namespace
}  // namespace qozvar::testing
