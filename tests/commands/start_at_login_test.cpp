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
  StartAtLoginTest() {
    state_.user_defaults = &Defaults();
    Defaults().file_path = folder_.Path() + "com.tamo.Qoz-Var.plist";
    platform_.toolkit.menus.NewPopupMenu(0);
    platform_.toolkit.menus.AppendMenuItem(kStartAtLoginItem, "Start at Login");
  }

  FakeUserDefaults& Defaults() { return platform_.toolkit.app.user_defaults; }
  void MarkDefaultsFileAsPresent() { WriteWholeFile(Defaults().file_path, "defaults"); }
  bool Checked() const {
    return platform_.toolkit.menus.Menu(0)->FindItem(kStartAtLoginItem)->Checked();
  }
  std::optional<std::int64_t> StoredLogin() {
    const auto found = Defaults().values.find("Login");
    return found == Defaults().values.end() ? std::nullopt : std::optional(found->second);
  }

  ScratchFolder folder_{"defaults"};
  FakePlatform platform_;
  ProgramState state_{platform_.Services()};
};

TEST_F(StartAtLoginTest, FirstStartStoresLoginAsOffAndDoesNoLoginItemWork) {
  Defaults().values["Login"] = 1;

  LoadStartAtLoginState(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_EQ(StoredLogin(), 0);
  EXPECT_EQ(Defaults().synchronizations, 1);
  EXPECT_FALSE(Checked());
  EXPECT_TRUE(platform_.login_item.requests.empty());
}

TEST_F(StartAtLoginTest, ReadsTheLowEightBitsOfTheStoredLogin) {
  struct Case {
    std::optional<std::int64_t> stored;
    std::uint8_t flag;
  } const cases[] = {{std::nullopt, 0}, {0, 0}, {1, 1}, {257, 1}, {256, 0}, {-1, 255}};
  MarkDefaultsFileAsPresent();
  for (const Case& c : cases) {
    Defaults().values.clear();
    if (c.stored) Defaults().values["Login"] = *c.stored;

    LoadStartAtLoginState(state_);

    EXPECT_EQ(state_.start_at_login_enabled, c.flag) << c.stored.value_or(-999);
    EXPECT_EQ(Checked(), c.flag != 0) << c.stored.value_or(-999);
    EXPECT_EQ(StoredLogin(), c.stored) << "reading stores nothing";
  }
}

TEST_F(StartAtLoginTest, ReadsTheStateWithoutAMenuToCheck) {
  platform_.toolkit.menus.ReleaseMenu(0);
  MarkDefaultsFileAsPresent();
  Defaults().values["Login"] = 1;

  LoadStartAtLoginState(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 1);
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
  EXPECT_EQ(Defaults().synchronizations, 3);
}

// A stored value other than 0 and 1 shows as on, so the next toggle has to turn it off.
TEST_F(StartAtLoginTest, TogglingTurnsOffAnyNonZeroFlag) {
  MarkDefaultsFileAsPresent();
  Defaults().values["Login"] = 5;
  LoadStartAtLoginState(state_);

  ToggleStartAtLogin(state_);

  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_FALSE(Checked());
  EXPECT_EQ(StoredLogin(), 0);
  EXPECT_EQ(platform_.login_item.requests, std::vector<std::string>{"off"});
}

TEST_F(StartAtLoginTest, AFailedLoginItemStillFlipsTheFlagCheckmarkAndDefault) {
  platform_.login_item.fail_turn_on = true;
  platform_.login_item.fail_turn_off = true;
  LoadStartAtLoginState(state_);

  ToggleStartAtLogin(state_);
  EXPECT_EQ(state_.start_at_login_enabled, 1);
  EXPECT_TRUE(Checked());
  EXPECT_EQ(StoredLogin(), 1);

  ToggleStartAtLogin(state_);
  EXPECT_EQ(state_.start_at_login_enabled, 0);
  EXPECT_FALSE(Checked());
  EXPECT_EQ(StoredLogin(), 0);
}

TEST(StartAtLogin, WorksWithoutUserDefaults) {
  FakePlatform platform;
  ProgramState state{platform.Services()};

  LoadStartAtLoginState(state);
  ToggleStartAtLogin(state);

  EXPECT_EQ(state.start_at_login_enabled, 1);
}

}  // namespace
}  // namespace qozvar
