// The command line's reading of a running tray's List() answer.
#include "app/command_bus_client.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "platform/fake/fake_platform.h"

namespace qozvar::testing {
namespace {

// A display listing 1920x1080 at 60 and at 59.94 Hz, running the first; its seeded recent entry
// is that mode. Through the tray, whose JSON carries no recent titles, `qoz-var list` prints
// what it prints without the tray: the menu's titles, two decimals for the twins.
TEST(ListingFromJson, GivesTheRecentModesTheTitlesOfTheListingWithoutTheTray) {
  FakeDisplay display;
  display.id = 6;
  display.name = "Office Monitor";
  display.current = FakeMode{1920, 1080, 60.0};
  display.modes = {FakeMode{1920, 1080, 60.0}, FakeMode{1920, 1080, 59.94},
                   FakeMode{1280, 720, 60.0}};
  FakePlatform fake({display});
  ProgramState state(fake.Services());
  LoadLanguageTable(state, LanguageTableFor(u"en"));
  state.modes.mode_list_options = std::make_unique<ModeListOptions>();
  BuildDisplayList(state);

  const std::vector<ListedDisplay> here = DescribeDisplays(state);
  const std::string heading = ToUtf8(Localized(state, TextId::kMostRecentModes));
  const std::string text = ListingText(here, heading);
  ASSERT_NE(text.find("  Most recent display modes:\n    1920x1080 - Native @ 60.00 Hz\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ListingText(ListingFromJson(state, ListingJson(here)), heading), text);
  ReleaseDisplayList(state);
}

}  // namespace
}  // namespace qozvar::testing
