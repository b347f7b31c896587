// The program's own logic over the KDE back end, the displays served by the test compositor and
// the toolkit faked: a refused configuration gives the alert, and the restore at launch puts
// back a mode among several.
#include <gtest/gtest.h>

#include <memory>

#include "commands/switch_to_mode.h"
#include "compositor_session.h"
#include "core/program_state.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "display/restore_last_modes.h"
#include "display/status_menu.h"
#include "platform/fake/fake_platform.h"
#include "support/event_pump.h"
#include "support/scratch_folder.h"
#include "test_compositor_process.h"

namespace qozvar {
namespace {

using testing::CompositorSession;
using testing::PumpFor;
using testing::PumpUntil;
using testing::ScratchFolder;
using testing::TestCompositorProcess;

// Joins real KDE display services, talking to the test compositor, to a ProgramState whose menus,
// events, app and login item are fakes. A test calls Start, then BuildStatusMenu, finds an item
// with ItemOf and passes it to SwitchToMode, then pumps source_ until the change is no longer
// pending.
class KdeLogicTest : public ::testing::Test {
 protected:
  // Called by each test and not from SetUp, because the compositor's lines differ between tests.
  // The session must start first: the state is built on its services.
  void Start(const std::vector<std::string>& lines) {
    ASSERT_TRUE(session_.Start(lines));
    state_ = std::make_unique<ProgramState>(Platform{*services_, fake_.toolkit.menus,
                                                     fake_.toolkit.events, fake_.toolkit.app,
                                                     fake_.login_item});
    LoadLanguageTable(*state_, LanguageTableFor(u"en"));
    // Kept in the scratch folder, so saving and loading recent modes works on this test's own
    // file.
    state_->paths.recent_modes_file = folder_ / "com.tamo.QozVar.prefs";
    state_->modes.mode_list_options = std::make_unique<ModeListOptions>();
    state_->status.display_symbol_image = fake_.toolkit.app.SymbolImage("display");
    state_->status.display2_symbol_image = fake_.toolkit.app.SymbolImage("display.2");
    state_->status.system_status_bar = fake_.toolkit.app.SystemStatusBar();
    state_->status.status_item =
        state_->status.system_status_bar->NewStatusItem(kVariableStatusItemLength);
  }

  // The catalogue entry of this display with this title's size, kind and rate.
  MenuItemId ItemOf(const std::string& connector, std::int64_t width, std::int64_t height,
                    const std::u16string& label, double refresh_hz) {
    for (const DisplayEntry& display : state_->menu.display_list) {
      if (services_->ConnectorName(display.display_id) != connector) continue;
      for (const DisplayModeEntry& mode : display.modes) {
        // Width and height are those of the title, not pixels: 960x540 HiDPI is the 1920x1080 mode
        // at scale 2. The label is compared as well, since it tells Native from HiDPI.
        if (mode.width == width && mode.height == height && mode.label == label &&
            mode.refresh_hz == refresh_hz) {
          return mode.item_id;
        }
      }
    }
    // No entry matched; 0 is what the refusal test checks against before switching.
    return 0;
  }

  // Flattens the lists into one "display key" text per mode, so that two moments can be compared
  // with ==, order included.
  std::vector<Text> RecentKeys() const {
    std::vector<Text> keys;
    for (const auto& [display, modes] : state_->modes.recent_mode_lists) {
      for (const RecentMode& mode : modes) keys.push_back(display + u" " + mode.key);
    }
    return keys;
  }

  // The references below are bound to this object's members, so it has to be declared before them.
  // The pointers they refer to stay empty until Start.
  CompositorSession session_;
  ScratchFolder& folder_ = session_.folder;
  std::unique_ptr<TestCompositorProcess>& compositor_ = session_.compositor;
  std::unique_ptr<DisplayServices>& services_ = session_.services;
  DisplayEventSource& source_ = session_.source;
  FakePlatform fake_;
  // Declared last and so destroyed first, while the services and fakes it was built on still
  // exist.
  std::unique_ptr<ProgramState> state_;
};

// The starred mode is the preferred one, at which the monitor starts; sending the line again puts
// it back there.
const std::string kMonitor =
    "output DP-1 modes=2560x1440@60000*,1920x1080@60000,1280x720@60000 make=Dell model=U2720Q";

// KWin's refusal, and a success that left the mode as it was: the same refusal to the user.
class KdeRefusalTest : public KdeLogicTest, public ::testing::WithParamInterface<const char*> {};

// The parameter becomes the compositor's "answer" line, so both kinds of refusal go through the
// same checks.
TEST_P(KdeRefusalTest, ARefusedConfigurationGivesTheAlertAndRecordsNothing) {
  Start({kMonitor, std::string("answer ") + GetParam()});
  BuildStatusMenu(*state_);
  const MenuItemId item = ItemOf("DP-1", 1920, 1080, u"Native", 60);
  ASSERT_NE(item, 0);
  // Taken after the menu is built, so that a difference later can only come from the refused
  // switch.
  const auto recent_before = RecentKeys();
  SwitchToMode(*state_, item);
  // The answer arrives as an event after SwitchToMode returns; the alert and the lists are checked
  // only once it has been handled.
  ASSERT_TRUE(PumpUntil(source_, [&] { return !state_->modes.change_pending; }));
  const auto& alerts = fake_.toolkit.app.MessageAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Qoz-Var");
  EXPECT_EQ(alerts[0].text, ToUtf8(Localized(*state_, TextId::kModeSwitchFailed)) + "\n");
  EXPECT_EQ(fake_.toolkit.app.Beeps(), 1);
  EXPECT_EQ(RecentKeys(), recent_before);
  // Asks the compositor itself, so the check does not rest on what the back end believes.
  EXPECT_NE(compositor_->Command("state").find("DP-1 enabled 2560x1440@60000"), std::string::npos);
}

// Uses the answer as the test name's suffix, as in "/failed".
INSTANTIATE_TEST_SUITE_P(Answers, KdeRefusalTest, ::testing::Values("failed", "unchanged"),
                         [](const auto& param_info) { return std::string(param_info.param); });

TEST_F(KdeLogicTest, TheRestoreAtLaunchPutsBackTheLastModeAmongSeveral) {
  Start({kMonitor});
  BuildStatusMenu(*state_);
  // An earlier choice, there to be passed over: restoring it would leave 1280x720 instead of the
  // last mode.
  SwitchToMode(*state_, ItemOf("DP-1", 1280, 720, u"Native", 60));
  ASSERT_TRUE(PumpUntil(source_, [&] { return !state_->modes.change_pending; }));
  SwitchToMode(*state_, ItemOf("DP-1", 960, 540, u"HiDPI", 60));
  ASSERT_TRUE(PumpUntil(source_, [&] { return !state_->modes.change_pending; }));
  // No alert means that both switches were accepted, so the file saved next holds real choices.
  ASSERT_TRUE(fake_.toolkit.app.MessageAlerts().empty());
  SaveRecentModes(*state_);

  // Someone else puts the monitor back to its preferred mode; the next launch restores.
  ASSERT_EQ(compositor_->Command(kMonitor), "");
  // Waits until the back end has seen the monitor return to 2560 pixels; before that it could
  // still report the last choice as current, leaving the restore nothing to do.
  ASSERT_TRUE(PumpUntil(source_, [&] {
    const auto ids = [&] {
      std::vector<DisplayId> list;
      services_->GetActiveDisplayList(8, list);
      return list;
    }();
    return ids.size() == 1 && services_->CopyDisplayMode(ids[0])->PixelWidth() == 2560;
  }));
  // Empties the lists in memory as a new launch would find them, so that what is restored can only
  // come from the file.
  state_->modes.recent_mode_lists.clear();
  LoadRecentModes(*state_);
  RestoreLastModes(*state_);
  PumpFor(source_, 100);
  // The last choice, 960x540 HiDPI, shows here as the 1920x1080 mode with scale 2.
  EXPECT_NE(compositor_->Command("state").find("DP-1 enabled 1920x1080@60000 scale=2"),
            std::string::npos)
      << compositor_->Command("state");
}

}  // namespace
}  // namespace qozvar
