/*
 * Runs the whole program over fake platform services and checks what it asked of them, in which
 * order, and what it left behind. A test scripts the events first and then calls RunProgram, which
 * takes them one by one until something ends the loop or the script runs dry. The fakes write
 * their calls to one shared log, which the tests search afterwards. What exists only while the
 * loop runs, such as the menu, has to be looked at from a scripted action. The parameterised
 * suites build on the same fixture, so each case starts with new fakes, a new state and a new
 * folder.
 */
#include "app/program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/display_system_end.h"
#include "commands/open_link.h"
#include "display/status_menu.h"
#include "platform/fake/fake_platform.h"
#include "services/files.h"

namespace qozvar {
namespace {

using namespace std::chrono_literals;

const FakeMode k1080p{1920, 1080, 60.0};
const FakeMode k720p{1280, 720, 60.0};
constexpr const char* kIconName = "qoz.png";

// One run of the program over the fakes: a built-in panel and a monitor, an icon file, and
// its own folder for the recent-modes file and the user defaults.
class SpineTest : public testing::Test {
 protected:
  SpineTest() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder_template[] = "/tmp/qozvar-spine-XXXXXX";
    folder_ = std::string(mkdtemp(folder_template)) + "/";
    state.paths.recent_modes_file = folder_ + "com.tamo.QozVar.prefs";
    state.paths.icon_relative_path = kIconName;
    // Keyed by the full path: the folder of the executable as found from argv0, followed by the
    // relative icon path set above.
    app.image_files[FolderOf(ExecutablePath(state.paths.argv0)) + kIconName] = {32, 32, 32, 32,
                                                                                true};
    app.user_defaults.file_path = folder_ + "defaults.conf";
  }
  ~SpineTest() override { std::filesystem::remove_all(folder_); }

  std::string folder_;

  void WriteRecentModes(const std::string& content) {
    std::ofstream(state.paths.recent_modes_file) << content;
  }
  // Refers to the live log, so after a Clear it shows only what came later.
  const std::vector<std::string>& Log() const { return fakes.log->Entries(); }
  // What was asked between the wait that returned event `n` (from 0) and the next wait.
  std::vector<std::string> AfterEvent(std::size_t n) const {
    // Entries before the first wait belong to start-up and are skipped. With the log "A, wait, B,
    // wait, C", n = 0 gives B and n = 1 gives C. An n past the last wait gives an empty list as
    // well, so an empty result alone doesn't prove that the event was taken.
    std::vector<std::string> entries;
    std::size_t waits = 0;
    for (const std::string& entry : Log()) {
      if (entry.starts_with("events.WaitForEvent")) {
        ++waits;
      } else if (waits == n + 1) {
        entries.push_back(entry);
      }
    }
    return entries;
  }
  // Looks for the entries as a subsequence: others may stand between them, and an entry listed
  // twice must occur twice, because each search starts after the last hit. The ASSERT leaves only
  // this helper, so the calling test goes on after a failure.
  void ExpectInOrder(const std::vector<std::string>& expected) const {
    std::size_t from = 0;
    for (const std::string& entry : expected) {
      const std::optional<std::size_t> at = fakes.log->IndexOf(entry, from);
      ASSERT_TRUE(at.has_value()) << "missing, or out of order: " << entry;
      from = *at + 1;
    }
  }

  // Must stay ahead of the three members below: two are references into it and the state is built
  // from its services. Members are initialised in the order of their declaration.
  FakePlatform fakes{{FakeDisplay{1, true, "Built-in Panel", k1080p, {k1080p, k720p}},
                      FakeDisplay{2, false, "Monitor", k720p, {k720p}}}};
  FakeApplicationServices& app = fakes.toolkit.app;
  FakeEventServices& events = fakes.toolkit.events;
  ProgramState state{fakes.Services()};
};

TEST_F(SpineTest, StartsUpInItsFixedOrder) {
  // The panel starts in 1920x1080 and the file names 1280x720, so the change request below has
  // something to do and the panel must end in k720p.
  WriteRecentModes("[Recent_1]\nmode_1 = 1280|720|1280|720|Native|60.00\ncount = 1\n");
  events.ScriptSystemQuit();
  ASSERT_EQ(RunProgram(state), 0);

  ExpectInOrder({"app.Startup", "app.StandardUserDefaults", "app.SetAccessoryActivationPolicy",
                 "defaults.PreferredLanguages", "events.OpenHiddenWindow",
                 // the recent modes were loaded: display 1 goes back to its last mode
                 "displays.RequestChange 1", "app.SymbolImage display", "app.SymbolImage display.2",
                 "app.SystemStatusBar", "statusbar.NewStatusItem -2", "item.SetLength -1",
                 "menus.NewPopupMenu 0", "item.SetMenu", "displays.RegisterReconfigurationCallback",
                 "defaults.SetInteger Login 0", "menus.SetMenuItemChecked 0 2 0",
                 "events.WaitForEvent 1 -4"});
  EXPECT_EQ(fakes.displays.Find(1)->current, k720p);
  ASSERT_TRUE(fakes.displays.LastModeListOptions().has_value());
  EXPECT_TRUE(fakes.displays.LastModeListOptions()->show_duplicate_low_resolution_modes);
  // The ordered check lets further entries pass, so this count is what shows that start-up builds
  // the menu just once.
  EXPECT_EQ(fakes.log->Count("menus.NewPopupMenu 0"), 1u);
}

TEST_F(SpineTest, ShutsDownInItsFixedOrderAndReleasesEveryModeHandle) {
  // Loaded while the loop runs, so that the shutdown has a sound to stop and release.
  events.ScriptAction([&] { state.current_sound = app.LoadSound("about.wav"); });
  events.ScriptMenuChoice(kQuitItemId);
  ASSERT_EQ(RunProgram(state), 0);

  ExpectInOrder({"events.WaitForEvent 1 4", "sound.stop", "sound.release",
                 "displays.RemoveReconfigurationCallback", "bitmap.Free", "menus.ReleaseMenu 0",
                 "statusbar.RemoveStatusItem", "item.Release", "image.Release display",
                 "image.Release display.2", "events.CloseHiddenWindow", "app.Cleanup"});
  // Every mode handle taken during the run must have been given back, those of the menu and of the
  // recent modes alike.
  EXPECT_EQ(fakes.displays.LiveModeHandles(), 0);
  EXPECT_FALSE(fakes.displays.CallbackRegistered());
  EXPECT_FALSE(fakes.toolkit.menus.HasMenu(kStatusMenuNumber));
  EXPECT_FALSE(events.HasHiddenWindow());
  EXPECT_TRUE(state.menu.display_list.empty());
  EXPECT_TRUE(state.modes.recent_mode_lists.empty());
  EXPECT_TRUE(state.text_map.empty());
  EXPECT_TRUE(state.menu.recent_item_tables.empty());
  EXPECT_EQ(state.status.status_item, nullptr);
  EXPECT_EQ(state.modes.mode_list_options, nullptr);
  EXPECT_TRUE(app.LastStatusItem()->removed);
  // Shows that Quit ended the loop, and not the end of the script.
  EXPECT_FALSE(events.RanDry());
}

struct DispatchCase {
  MenuItemId id;
  std::vector<std::string> effect;  // what the id makes the program ask; empty: ignored
};

class DispatchTest : public SpineTest, public testing::WithParamInterface<DispatchCase> {};

// Only the expected entries are picked from the log, so other calls may surround them, but a
// repeated one makes the lists differ. An id with no expected effect is held to more: nothing at
// all may be asked after it.
TEST_P(DispatchTest, DispatchesEachIdByTheTable) {
  // The first build numbers the panel's 1920x1080 as 2000.
  events.ScriptMenuChoice(GetParam().id);
  ASSERT_EQ(RunProgram(state), 0);

  std::vector<std::string> effect;
  for (const std::string& entry : AfterEvent(0)) {
    for (const std::string& expected : GetParam().effect) {
      if (entry == expected) effect.push_back(entry);
    }
  }
  EXPECT_EQ(effect, GetParam().effect);
  if (GetParam().effect.empty()) {
    EXPECT_EQ(AfterEvent(0), std::vector<std::string>{});
  }
  // With no Quit in the script, the loop may end only by asking for an event that isn't there. An
  // id that left the loop itself would never get that far.
  EXPECT_TRUE(events.RanDry()) << "the id left the loop";
}

// 1999 lies just below the first mode item and must do nothing, while 2000 asks for a change
// although the panel already runs that mode. Start-up sets the login item's check mark to 0, so
// choosing it once must set it to 1.
INSTANTIATE_TEST_SUITE_P(
    Ids, DispatchTest,
    testing::Values(DispatchCase{0, {}}, DispatchCase{5, {}}, DispatchCase{1999, {}},
                    DispatchCase{-1, {}}, DispatchCase{-2, {}}, DispatchCase{-3, {}},
                    DispatchCase{kAboutItemId, {"app.RunAlert"}},
                    DispatchCase{kStartAtLoginItemId, {"menus.SetMenuItemChecked 0 2 1"}},
                    DispatchCase{kDonationItemId, {"app.OpenUrl " + DonationUrl()}},
                    DispatchCase{2000, {"displays.RequestChange 1"}}));

// Both rounds use the same state and fakes, so RunProgram must also work a second time on what its
// own shutdown left.
TEST_F(SpineTest, QuitAndTheSystemsQuitRequestLeaveTheLoopAndSave) {
  for (const MenuItemId quit : {kQuitItemId, kSystemQuitRequestId}) {
    // Removing the file and clearing the log make the checks below speak for this round only;
    // otherwise the first round's save would pass for the second's.
    std::filesystem::remove(state.paths.recent_modes_file);
    fakes.log->Clear();
    events.ScriptMenuChoice(quit);
    // Still in the script when the run ends, so the last line of the loop takes it out. Left
    // there, it would be the first event of the next round.
    events.ScriptMenuChoice(kDonationItemId);  // never reached
    ASSERT_EQ(RunProgram(state), 0);
    EXPECT_FALSE(fakes.log->Contains("app.OpenUrl " + DonationUrl()));
    EXPECT_TRUE(fakes.log->Contains("displays.RemoveReconfigurationCallback"));
    EXPECT_GT(FileSizeOf(state.paths.recent_modes_file), 0) << "id " << quit;
    EXPECT_EQ(fakes.displays.LiveModeHandles(), 0);
    while (!events.ScriptDone()) events.WaitForEvent();
  }
}

TEST_F(SpineTest, IgnoresApplicationEventsOtherThanDisplayChanges) {
  // 75035 and 75037 are the neighbours of 75036, the number that a display change posts, so a
  // comparison by range would show up here.
  for (const int number : {0, 2, 75035, 75037, -1}) events.ScriptAppEvent(number);
  events.ScriptMenuChoice(kQuitItemId);
  ASSERT_EQ(RunProgram(state), 0);
  // Five waits for the five numbers; the sixth event is Quit, whose shutdown does ask for things.
  for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(AfterEvent(n), std::vector<std::string>{});
}

struct CallbackCase {
  std::vector<std::uint32_t> flags;  // of the callbacks, in order
  std::size_t rebuilds;
};

class CallbackTest : public SpineTest, public testing::WithParamInterface<CallbackCase> {};

TEST_P(CallbackTest, RebuildsOncePerCallbackWithoutTheBeginBit) {
  // Fired from inside the loop because the callback is registered only during start-up, after the
  // menu is built.
  events.ScriptAction([&] {
    for (const std::uint32_t flags : GetParam().flags) fakes.displays.FireReconfiguration(1, flags);
  });
  events.ScriptMenuChoice(kQuitItemId);
  ASSERT_EQ(RunProgram(state), 0);
  EXPECT_EQ(fakes.log->Count("events.PostAppEvent 75036"), GetParam().rebuilds);
  // The 1 is the menu built at start-up. Two callbacks with flags 0 post two events and make three
  // menus. The count also needs the posted events to be taken before the scripted Quit.
  EXPECT_EQ(fakes.log->Count("menus.NewPopupMenu 0"), 1 + GetParam().rebuilds);
}

// 0x10 alone rebuilds and 0x11 doesn't, so the extra bit decides, whatever other flags are set
// with it.
INSTANTIATE_TEST_SUITE_P(Flags, CallbackTest,
                         testing::Values(CallbackCase{{kBeginConfigurationFlag}, 0},
                                         CallbackCase{{0}, 1}, CallbackCase{{0, 0}, 2},
                                         CallbackCase{{kBeginConfigurationFlag, 0x10}, 1},
                                         CallbackCase{{0x11}, 0}));

TEST_F(SpineTest, ARebuildAfterADisplayChangeShowsTheNewDisplay) {
  // The display is added before the callback fires, so the rebuild that follows finds it in the
  // list.
  events.ScriptAction([&] {
    fakes.displays.AddDisplay(FakeDisplay{3, false, "Projector", k720p, {k720p}});
    fakes.displays.FireReconfiguration(3, 0);
  });
  // The expectation sits in an action, and if the loop ended early it would never run and the test
  // would pass. The flag catches that. The menu can't be checked after the run, because the
  // shutdown releases it.
  bool looked = false;
  events.ScriptAction([&] {
    EXPECT_NE(fakes.toolkit.menus.Menu(kStatusMenuNumber)->FindTitle("Projector"), nullptr);
    looked = true;
  });
  events.ScriptMenuChoice(kQuitItemId);
  ASSERT_EQ(RunProgram(state), 0);
  EXPECT_TRUE(looked) << "the loop ended before the menu was looked at";
}

TEST_F(SpineTest, StartUpRemovesTheTemporariesOfSavesACrashCutShort) {
  fakes.login_item.file_path = folder_ + "com.tamo.Qoz-Var.desktop";
  const std::vector<std::string> stale = {folder_ + ".com.tamo.QozVar.prefs.x1y2z3",
                                          folder_ + ".com.tamo.Qoz-Var.desktop.x1y2z3"};
  const auto eleven_minutes_ago = std::filesystem::file_time_type::clock::now() - 11min;
  for (const std::string& path : stale) {
    // The unnamed stream closes at the end of this statement, so its late write can't reset the
    // file time that the next line sets.
    std::ofstream(path) << "half";
    std::filesystem::last_write_time(path, eleven_minutes_ago);
  }
  events.ScriptSystemQuit();
  ASSERT_EQ(RunProgram(state), 0);
  for (const std::string& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// The arrangement is applied to the fakes before the program starts, so the failure is met during
// start-up. The last field is false where the registration itself failed and there is no callback
// to remove.
struct DegradedCase {
  const char* what;
  std::function<void(FakePlatform&)> arrange;
  bool callback_removed;
};

class DegradedStartTest : public SpineTest, public testing::WithParamInterface<DegradedCase> {};

TEST_P(DegradedStartTest, StillBuildsTheMenuAndEndsWithStatusZero) {
  GetParam().arrange(fakes);
  events.ScriptSystemQuit();
  ASSERT_EQ(RunProgram(state), 0);

  EXPECT_TRUE(fakes.log->Contains("menus.NewPopupMenu 0"));
  EXPECT_TRUE(fakes.log->Contains("displays.RegisterReconfigurationCallback"));
  EXPECT_TRUE(fakes.log->Contains("menus.SetMenuItemChecked 0 2 0"));
  // Compared for equality, so removing a callback that was never registered fails the test as much
  // as forgetting to remove one.
  EXPECT_EQ(fakes.log->Contains("displays.RemoveReconfigurationCallback"),
            GetParam().callback_removed);
  // The file is written in every case, even when no display was found.
  EXPECT_GT(FileSizeOf(state.paths.recent_modes_file), 0);
  EXPECT_EQ(fakes.displays.LiveModeHandles(), 0);
  EXPECT_TRUE(fakes.log->Contains("app.Cleanup"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegradedStartTest,
    testing::Values(
        DegradedCase{"no status bar",
                     [](FakePlatform& f) { f.toolkit.app.failures.no_status_bar = true; }, true},
        DegradedCase{"no status item",
                     [](FakePlatform& f) { f.toolkit.app.failures.no_status_item = true; }, true},
        DegradedCase{"no images at all",
                     [](FakePlatform& f) {
                       f.toolkit.app.image_files.clear();
                       f.toolkit.app.symbols.clear();
                     },
                     true},
        DegradedCase{"callback not registered",
                     [](FakePlatform& f) { f.displays.failures.register_callback = 5; }, false},
        DegradedCase{"no displays", [](FakePlatform& f) { f.displays.SetDisplays({}); }, true},
        DegradedCase{"display list fails",
                     [](FakePlatform& f) { f.displays.failures.active_display_list = 1; }, true}),
    [](const testing::TestParamInfo<DegradedCase>& param) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "no status bar" becomes
      // no_status_bar.
      for (const char c : std::string(param.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// The display system gone: the loop ends through the usual shutdown, which saves the modes
// found at start-up, and the user is told once; what was scripted after it is never taken.
TEST_F(SpineTest, TheDisplaySystemsEndEndsTheRunAsQuitDoes) {
  // The first call finds the display system working and returns false. After the break both calls
  // return true, but the second must neither post the event nor print the line again, which the
  // count and the captured text below confirm.
  events.ScriptAction([this] {
    EXPECT_FALSE(NoticeDisplaySystemGone(state));
    fakes.displays.broken = true;
    EXPECT_TRUE(NoticeDisplaySystemGone(state));
    EXPECT_TRUE(NoticeDisplaySystemGone(state));
  });
  events.ScriptMenuChoice(kAboutItemId);
  ::testing::internal::CaptureStderr();

  EXPECT_EQ(RunProgram(state), 0);

  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qoz-var: the display system went away\n");
  EXPECT_EQ(fakes.log->Count("events.PostAppEvent 75038"), 1);
  // The About choice is still waiting, so the posted event ended the loop before the script could
  // go on.
  EXPECT_FALSE(events.ScriptDone());
  std::ifstream file(state.paths.recent_modes_file);
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("mode_1 = 1920|1080|1920|0|Native|60.00\n"), std::string::npos) << saved;
}

// Before the toolkit ends the process on its own: the modes are saved whatever the display
// system says, the line comes once, and the status is Quit's only when the display system
// went away.
TEST_F(SpineTest, TheLastWordSavesAndSaysOnceWhenTheDisplaySystemWentAway) {
  events.ScriptAction([this] {
    ::testing::internal::CaptureStderr();
    // No status while the display system still works, though the modes are saved already. The file
    // is checked at once, inside the loop, because the usual shutdown writes it too and would hide
    // a missing save.
    EXPECT_EQ(LastWordBeforeTheToolkitEnds(state, fakes.displays.EventSource()), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(state.paths.recent_modes_file));
    fakes.displays.broken = true;
    EXPECT_EQ(LastWordBeforeTheToolkitEnds(state, fakes.displays.EventSource()), 0);
    EXPECT_EQ(LastWordBeforeTheToolkitEnds(state, fakes.displays.EventSource()), 0);
    // The capture spans all three calls, so a single line proves that the first printed nothing
    // and the third didn't repeat it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qoz-var: the display system went away\n");
  });
  events.ScriptSystemQuit();
  EXPECT_EQ(RunProgram(state), 0);
}

}  // namespace
}  // namespace qozvar
