/*
 * Tests how the start-at-login setting is loaded and toggled, using fakes and a scratch folder for
 * the defaults file. The flag in the state, the menu's checkmark and the stored "Login" value have
 * to agree after each successful step. Loading stores off when there is no defaults file yet and
 * otherwise follows the login item that is really there. Toggling changes the login item first and
 * touches the other three only if that worked.
 */
#include "commands/start_at_login.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "services/files.h"
#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using testing::ScratchFolder;
using testing::WriteWholeFile;

constexpr MenuItemId kStartAtLoginItem = 2;

class StartAtLoginTest : public ::testing::Test {
 protected:
  // Sets the path of the defaults file without creating the file, so a test begins as a first
  // start unless it calls MarkDefaultsFileAsPresent. The menu has to exist before the entry is
  // added to it.
  StartAtLoginTest() {
    state_.user_defaults = &Defaults();
    Defaults().file_path = folder_.Path() + "com.tamo.Qoz-Var.plist";
    platform_.toolkit.menus.NewPopupMenu(0);
    platform_.toolkit.menus.AppendMenuItem(kStartAtLoginItem, "Start at Login");
  }

  FakeUserDefaults& Defaults() { return platform_.toolkit.app.user_defaults; }
  void MarkDefaultsFileAsPresent() { WriteWholeFile(Defaults().file_path, "defaults"); }
  // Follows the menu and entry pointers unchecked, so it cannot be used once menu 0 has been
  // released.
  bool Checked() const {
    return platform_.toolkit.menus.Menu(0)->FindItem(kStartAtLoginItem)->Checked();
  }
  // Keeps a missing value apart from a stored 0.
  std::optional<std::int64_t> StoredLogin() {
    const auto found = Defaults().values.find("Login");
    return found == Defaults().values.end() ? std::nullopt : std::optional(found->second);
  }

  ScratchFolder folder_{"defaults"};
  FakePlatform platform_;
  ProgramState state_{platform_.Services()};
};

TEST_F(StartAtLoginTest, FirstStartStoresLoginAsOffAndDoesNoLoginItemWork) {
  // A stored 1 that must be overwritten: the missing file makes this a first start, whatever the
  // value says.
  Defaults().values["Login"] = 1;

  LoadStartAtLoginState(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_EQ(StoredLogin(), 0);
  EXPECT_EQ(Defaults().synchronizations, 1);
  EXPECT_FALSE(Checked());
  EXPECT_TRUE(platform_.login_item.requests.empty());
}

// The checkmark at launch shows whether the login item is there; the stored flag follows it.
TEST_F(StartAtLoginTest, ShowsWhetherTheLoginItemExists) {
  struct Case {
    // 257 would read as 1 if cut to eight bits, and -1 as 255. Neither matters, as the flag comes
    // from item_on alone.
    std::optional<std::int64_t> stored;
    bool item_on;
    std::uint8_t flag;
  } const cases[] = {{std::nullopt, false, 0}, {0, false, 0}, {1, false, 0}, {257, false, 0},
                     {std::nullopt, true, 1},  {0, true, 1},  {1, true, 1},  {-1, true, 1}};
  MarkDefaultsFileAsPresent();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored.value_or(-999) << (c.item_on ? " on" : " off"));
    // Removes what the previous turn's load stored.
    Defaults().values.clear();
    if (c.stored) Defaults().values["Login"] = *c.stored;
    platform_.login_item.on = c.item_on;

    LoadStartAtLoginState(state_);

    EXPECT_EQ(state_.start_at_login_enabled, c.flag);
    EXPECT_EQ(Checked(), c.flag != 0);
    // A missing value counts as off here, so the load need not write a 0 that was never stored.
    EXPECT_EQ(StoredLogin().value_or(0), c.flag);
    EXPECT_TRUE(platform_.login_item.requests.empty());
  }
}

TEST_F(StartAtLoginTest, ReadsTheStateWithoutAMenuToCheck) {
  platform_.toolkit.menus.ReleaseMenu(0);
  MarkDefaultsFileAsPresent();
  Defaults().values["Login"] = 1;
  platform_.login_item.on = true;

  LoadStartAtLoginState(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 1);
  // The entry reads menu 0, item 2, checked 1. The log is searched because there is no menu left
  // to ask.
  EXPECT_FALSE(platform_.log->Contains("menus.SetMenuItemChecked 0 2 1"));
}

TEST_F(StartAtLoginTest, TogglingTurnsTheLoginItemOnAndOffAndStoresTheFlag) {
  LoadStartAtLoginState(state_);

  ToggleStartAtLogin(state_);
  EXPECT_EQ(state_.start_at_login_enabled, 1);
  EXPECT_TRUE(Checked());
  EXPECT_EQ(StoredLogin(), 1);
  EXPECT_EQ(platform_.login_item.requests,
            std::vector<std::string>{"on " + ExecutablePath(state_.paths.argv0)});

  ToggleStartAtLogin(state_);
  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_FALSE(Checked());
  EXPECT_EQ(StoredLogin(), 0);
  EXPECT_EQ(platform_.login_item.requests.back(), "off");
  // One from loading as a first start and one from each of the two toggles.
  EXPECT_EQ(Defaults().synchronizations, 3);
}

// A flag other than 0 and 1 shows as on, so the next toggle has to turn it off.
TEST_F(StartAtLoginTest, TogglingTurnsOffAnyNonZeroFlag) {
  LoadStartAtLoginState(state_);
  state_.start_at_login_enabled = 5;

  ToggleStartAtLogin(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_FALSE(Checked());
  EXPECT_EQ(StoredLogin(), 0);
  // The fake login item was never turned on, so the request to turn it off follows from the flag 5
  // and not from the item.
  EXPECT_EQ(platform_.login_item.requests, std::vector<std::string>{"off"});
}

// A login item that cannot be written (or removed) leaves the flag, the checkmark and the
// default as they were, and the program beeps.
TEST_F(StartAtLoginTest, AFailedLoginItemKeepsTheOldStateAndBeeps) {
  for (const bool was_on : {false, true}) {
    SCOPED_TRACE(was_on ? "turning off" : "turning on");
    platform_.login_item.on = was_on;
    // Both failures are set, though each turn meets just the one for its direction.
    platform_.login_item.fail_turn_on = true;
    platform_.login_item.fail_turn_off = true;
    LoadStartAtLoginState(state_);
    // Cleared after loading, so a beep found below comes from the toggle.
    platform_.log->Clear();

    ToggleStartAtLogin(state_);

    EXPECT_EQ(state_.start_at_login_enabled, was_on ? 1 : 0);
    EXPECT_EQ(Checked(), was_on);
    EXPECT_EQ(StoredLogin(), was_on ? 1 : 0);
    EXPECT_TRUE(platform_.log->Contains("app.Beep"));
  }
}

// There is no menu here either: the flag still goes from 0 to 1 with nowhere to store or show it.
TEST(StartAtLogin, WorksWithoutUserDefaults) {
  FakePlatform platform;
  ProgramState state{platform.Services()};

  LoadStartAtLoginState(state);
  ToggleStartAtLogin(state);

  EXPECT_EQ(state.start_at_login_enabled, 1);
}

}  // namespace
}  // namespace qozvar
