// Whole runs of the program against the fakes: start-up, choices from the menu, a display
// change and Quit leave the recent-modes file as expected, and the next start-up puts every
// display back into its last mode.
#include <gtest/gtest.h>

#include "app/program.h"
#include "display/status_menu.h"
#include "display_rig.h"
#include "platform/fake/fake_platform.h"
#include "support/scratch_folder.h"

namespace qozvar::testing {
namespace {

// Holds one run of the program with its own fakes. The state is built from the fake's services, so
// fake must stay declared above state: members are initialized in that order and destroyed in
// reverse.
class ScriptedRun {
 public:
  explicit ScriptedRun(const std::string& recent_modes_file)
      : fake(Fixtures({"builtin_retina_panel", "external_144hz"})), state(fake.Services()) {
    state.paths.recent_modes_file = recent_modes_file;
  }

  // What a user does: opens the menu and clicks the first item with this title.
  void ScriptChoice(const std::string& title) {
    // The action runs later, inside RunProgram, so title is captured by value and the menu is
    // looked up at that time; the id then belongs to the menu on show.
    fake.toolkit.events.ScriptAction([this, title] {
      const FakeMenu* menu = fake.toolkit.menus.Menu(kStatusMenuNumber);
      const FakeMenuItem* item = menu ? menu->FindTitle(title) : nullptr;
      ASSERT_TRUE(item && item->Id()) << title;
      EXPECT_TRUE(fake.toolkit.menus.Choose(kStatusMenuNumber, *item->Id())) << title;
    });
  }

  std::vector<std::string> Outline() const {
    const FakeMenu* menu = fake.toolkit.menus.Menu(kStatusMenuNumber);
    return menu ? menu->Outline() : std::vector<std::string>{};
  }

  FakePlatform fake;
  ProgramState state;
};

TEST(ScriptedRun, SavesTheChosenModesAtQuitAndRestoresThemAtTheNextStart) {
  ScratchFolder folder;
  const std::string file = folder.Path() + "Preferences/com.tamo.QozVar.prefs";
  std::size_t submenus_after_unplug = 0;
  {
    ScriptedRun run(file);
    FakeEventServices& events = run.fake.toolkit.events;
    run.ScriptChoice("1800x1169 - HiDPI @ 60 Hz");
    run.ScriptChoice("2560x1440 - Native @ 60 Hz");
    events.ScriptAction([&run] {
      run.fake.displays.RemoveDisplay(2);
      run.fake.displays.FireReconfiguration(2, kBeginConfigurationFlag);  // announces only
      run.fake.displays.FireReconfiguration(2, 0);
    });
    // Counted in an action of its own, after the removal's. Submenu titles start with '>' while
    // their items are indented, so the one display left adds 1.
    events.ScriptAction([&run, &submenus_after_unplug] {
      for (const std::string& line : run.Outline()) submenus_after_unplug += line[0] == '>';
    });
    events.ScriptMenuChoice(kQuitItemId);

    EXPECT_EQ(RunProgram(run.state), 0);
    EXPECT_TRUE(events.ScriptDone());
    // The start-up build, one rebuild for each of the two choices and one for the unplugging; the
    // announcement causes none.
    EXPECT_EQ(run.fake.toolkit.menus.MenusMade(), 1 + 2 + 1);
    EXPECT_EQ(run.fake.displays.LiveModeHandles(), 0);
  }
  EXPECT_EQ(submenus_after_unplug, 1u);

  const std::string saved = ReadWholeFile(file);
  // The newest mode comes first in its group, and unplugged display 2 keeps its group. The panel's
  // rate is saved as the raw 0.00, though its titles say 60 Hz.
  EXPECT_EQ(WithGroupsSorted(saved),
            "\xEF\xBB\xBF\n"
            "[Recent_1]\n"
            "mode_1 = 1800|1169|3600|2338|HiDPI|0.00\n"
            "mode_2 = 1512|982|3024|0|HiDPI|0.00\n"
            "count = 2\n"
            "[Recent_2]\n"
            "mode_1 = 2560|1440|2560|1440|Native|60.00\n"
            "mode_2 = 2560|1440|2560|0|Native|144.00\n"
            "count = 2\n");

  ScriptedRun next(file);
  std::vector<std::string> first_menu;
  next.fake.toolkit.events.ScriptAction([&] { first_menu = next.Outline(); });
  next.fake.toolkit.events.ScriptMenuChoice(kQuitItemId);
  EXPECT_EQ(RunProgram(next.state), 0);
  // This run's displays start in the fixtures' modes again, so both have to be switched. 3600x2338
  // pixels at scale 2.0 are the 1800x1169 of the title.
  EXPECT_EQ(next.fake.displays.Switches(),
            (std::vector<FakeSwitch>{{1, {3600, 2338, 0, 2.0}, ChangeAnswer::kApplied},
                                     {2, {2560, 1440, 60}, ChangeAnswer::kApplied}}));
  ASSERT_EQ(next.fake.displays.Requests().size(), 1u);  // both displays in one request
  EXPECT_EQ(next.fake.displays.Requests()[0].purpose, ChangePurpose::kRestore);
  ASSERT_GE(first_menu.size(), 3u);
  // Entries 0 and 1 are the display's title and the section heading; 2015 follows the 15 catalogue
  // ids, 2000 to 2014.
  EXPECT_EQ(first_menu[2], "  2015 1800x1169 - HiDPI @ 60 Hz [x]");
  EXPECT_EQ(WithGroupsSorted(ReadWholeFile(file)), WithGroupsSorted(saved));  // saved unchanged
}

}  // namespace
}  // namespace qozvar::testing
