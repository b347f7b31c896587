// The RandR display services against a real Xorg with the dummy driver, checked against what
// xrandr reports for the same server.
#include "platform/x11/x11_display_services.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/edid_bytes.h"
#include "x11/crtc_watch.h"
#include "x11/output_properties.h"
#include "x11/xorg_server.h"
#include "x11/xrandr_report.h"

namespace qozvar {
namespace {

// A mode that no back end of ours made.
ModeHandle ForeignMode() { return std::make_shared<DisplayMode>(1280, 720, 60.0, 1.0, "foreign"); }

// The answer to a request for these changes, which X11 gives before RequestChange returns;
// nullopt when it did not.
std::optional<ChangeAnswer> Answer(DisplayServices& services, std::vector<DisplayChange> changes,
                                   ChangePurpose purpose = ChangePurpose::kUserChoice) {
  // The callback writes to these locals by reference, so it must not run after this function has
  // returned. That holds only for a back end that answers within RequestChange.
  std::optional<ChangeAnswer> answer;
  int answers = 0;
  services.RequestChange({std::move(changes), purpose}, [&](ChangeAnswer given) {
    answer = given;
    ++answers;
  });
  // Not answering at all is left to the caller, who sees nullopt; a second answer is a failure for
  // every test.
  EXPECT_LE(answers, 1);
  return answer;
}

// Asks as a user's choice, the default purpose, so it does not light a display that is off.
std::optional<ChangeAnswer> Switch(DisplayServices& services, DisplayId display, ModeHandle mode) {
  return Answer(services, {{display, std::move(mode)}});
}

// Each test has an Xorg server of its own and the services connected to it. Tests change the
// server with xrandr commands or through the services, then compare what the services say with
// what xrandr reads back, so neither side is checked against itself.
class X11DisplayServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << "Xorg did not start; see " << server_.folder();
    services_ = std::make_unique<X11DisplayServices>(server_.display_name().c_str());
    // A connection that could not be opened has the descriptor -1; stopping here keeps the tests
    // from running on it.
    ASSERT_GE(services_->ConnectionFd(), 0);
  }

  // A limit of 8 is more than the three outputs these tests drive at most, so the list is not cut
  // short.
  std::vector<DisplayId> Ids() {
    std::vector<DisplayId> ids;
    EXPECT_EQ(services_->GetActiveDisplayList(8, ids), 0);
    return ids;
  }

  // Drives another output of the dummy driver, right of DUMMY0.
  void AddOutput(const std::string& output, const std::string& mode) {
    // The mode has to be on the output's list before xrandr can set it there. A failed ASSERT
    // leaves only this helper, not the test, which is why several tests check the number of ids
    // afterwards.
    ASSERT_TRUE(server_.Run("xrandr --addmode " + output + " " + mode));
    ASSERT_TRUE(
        server_.Run("xrandr --output " + output + " --mode " + mode + " --right-of DUMMY0"));
  }

  // With --current xrandr prints what the server already knows and does not probe the outputs. A
  // plain xrandr does probe, which can change the mode lists, so tests run that only where they
  // want it.
  XrandrReport Xrandr() const { return ParseXrandrReport(server_.Output("xrandr --current")); }

  // The listed mode of `display` with this size and refresh rate (rounded), or null.
  ModeHandle FindMode(DisplayId display, std::int64_t width, std::int64_t height,
                      double refresh_hz = 60) {
    // An unknown display has no list and gives null, just like a mode that is not listed. The rate
    // is rounded before it is compared, so 59.94 is found as 60, and `refresh_hz` has to be a
    // whole number.
    const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(display, nullptr);
    if (!modes) return nullptr;
    for (const ModeHandle& mode : *modes) {
      if (mode->Width() == width && mode->Height() == height &&
          std::round(mode->RefreshRate()) == refresh_hz) {
        return mode;
      }
    }
    return nullptr;
  }

  // Reads the display events until `done` holds or `limit` has passed. Xlib may already hold
  // events it read while waiting for a reply, so the queue is read before each wait.
  template <typename Done>
  void ProcessEventsUntil(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Events are read before `done` and the time are looked at, so they are read at least once
      // whatever the limit, and once more after the last wait.
      services_->ProcessPendingEvents();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // A lost connection has the descriptor -1, which poll ignores: without this check the loop
      // would sleep out the rest of the limit.
      if (done() || left.count() <= 0 || services_->ConnectionFd() < 0) return;
      pollfd watched{services_->ConnectionFd(), POLLIN, 0};
      // The result does not matter: whether poll saw data, timed out or was interrupted, the next
      // turn reads the queue and checks the time.
      poll(&watched, 1, static_cast<int>(left.count()));
    }
  }

  // Declared before `services_` so that it is destroyed after it: the client's connection closes
  // while the server object still exists.
  XorgServer server_;
  std::unique_ptr<X11DisplayServices> services_;
};

TEST_F(X11DisplayServicesTest, ListsTheDrivenOutputsInOutputOrderNamedByConnector) {
  const std::vector<DisplayId> one = Ids();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(services_->ScreenName(one[0]), "DUMMY0");
  EXPECT_FALSE(services_->IsBuiltin(one[0]));

  // DUMMY2 is lit before DUMMY1, so a list in the order of lighting would fail the checks below.
  AddOutput("DUMMY2", "1280x720");
  AddOutput("DUMMY1", "1024x768");
  const std::vector<DisplayId> three = Ids();
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0], one[0]);
  EXPECT_EQ(services_->ScreenName(three[1]), "DUMMY1");
  EXPECT_EQ(services_->ScreenName(three[2]), "DUMMY2");
  // 12345 serves throughout as an id that no output has; the name is then empty.
  EXPECT_EQ(services_->ScreenName(12345), "");

  // Three displays with room for two: the call still succeeds and gives the first two.
  std::vector<DisplayId> at_most_two;
  EXPECT_EQ(services_->GetActiveDisplayList(2, at_most_two), 0);
  EXPECT_EQ(at_most_two, std::vector<DisplayId>(three.begin(), three.begin() + 2));

  // Taking out the middle one must leave the ids of its neighbours as they were.
  ASSERT_TRUE(server_.Run("xrandr --output DUMMY1 --off"));
  EXPECT_EQ(Ids(), (std::vector<DisplayId>{three[0], three[2]}));
}

TEST_F(X11DisplayServicesTest, KeepsIdsAcrossConnectionsAndServerRestarts) {
  AddOutput("DUMMY1", "1280x720");
  const std::vector<DisplayId> first = Ids();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[0], 0u);

  // A new object on the same server shares no state with `services_`, so equal ids cannot come
  // from something the first one remembered.
  X11DisplayServices second_connection(server_.display_name().c_str());
  std::vector<DisplayId> seen_again;
  EXPECT_EQ(second_connection.GetActiveDisplayList(8, seen_again), 0);
  EXPECT_EQ(seen_again, first);

  // A second server, started while the first still runs, plays the part of the restarted one.
  // Given the same outputs, it must lead to the same ids in the same order.
  XorgServer restarted;
  ASSERT_TRUE(restarted.Start());
  // AddOutput works on `server_` only, so its two commands are spelled out for this server.
  ASSERT_TRUE(restarted.Run("xrandr --addmode DUMMY1 1280x720"));
  ASSERT_TRUE(restarted.Run("xrandr --output DUMMY1 --mode 1280x720 --right-of DUMMY0"));
  X11DisplayServices after_restart(restarted.display_name().c_str());
  std::vector<DisplayId> after;
  EXPECT_EQ(after_restart.GetActiveDisplayList(8, after), 0);
  EXPECT_EQ(after, first);
}

TEST_F(X11DisplayServicesTest, NamesAndIdsComeFromTheMonitorsEdid) {
  AddOutput("DUMMY1", "1280x720");
  // Kept for both checks below: the id must change once there is an EDID and come back when the
  // EDID is unusable.
  const DisplayId without_edid = Ids()[1];

  // The name holds a control byte and ends in a newline; neither may reach ScreenName. The space
  // after \x01 also ends the hex escape, which would otherwise take in a following hex digit.
  std::vector<std::uint8_t> edid = MakeEdid({.name = "Qoz\x01 Monitor\n"});
  ASSERT_TRUE(SetMonitorProperties(server_.display_name(), "DUMMY1", edid, /*panel=*/true));

  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  // With an EDID the screen name is the monitor's, while the connector name stays that of the
  // output.
  EXPECT_EQ(services_->ScreenName(ids[1]), "Qoz Monitor");
  EXPECT_EQ(services_->ConnectorName(ids[1]), "DUMMY1");
  EXPECT_EQ(services_->ConnectorName(ids[0]), "DUMMY0");
  EXPECT_EQ(services_->ConnectorName(12345), "");
  EXPECT_TRUE(services_->IsBuiltin(ids[1]));
  EXPECT_FALSE(services_->IsBuiltin(ids[0]));
  EXPECT_NE(ids[1], without_edid);

  // A damaged EDID counts as none.
  edid[127] ^= 0x55;
  // Byte 127 is the checksum of the EDID's first 128 bytes. Changing it alone makes the sum wrong
  // while the name is still there to be read, so only a reader that checks the sum falls back to
  // the connector.
  ASSERT_TRUE(SetMonitorProperties(server_.display_name(), "DUMMY1", edid, /*panel=*/false));
  EXPECT_EQ(Ids()[1], without_edid);
  EXPECT_EQ(services_->ScreenName(without_edid), "DUMMY1");
}

TEST_F(X11DisplayServicesTest, ListsTheModesAndRatesXrandrPrints) {
  // An interlaced and a double-scan mode, which the config file cannot give the dummy driver.
  ASSERT_TRUE(
      server_.Run("xrandr --newmode 1920x1080i 74.25 1920 2008 2052 2200 1080 1084 1094 "
                  "1125 Interlace +HSync +VSync"));
  ASSERT_TRUE(server_.Run(
      "xrandr --newmode 400x300d 20.00 400 420 484 528 300 300 302 314 DoubleScan +HSync +VSync"));
  ASSERT_TRUE(server_.Run("xrandr --addmode DUMMY1 1920x1080i"));
  ASSERT_TRUE(server_.Run("xrandr --addmode DUMMY1 400x300d"));
  AddOutput("DUMMY1", "1280x720");

  const XrandrReport report = Xrandr();
  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  for (const DisplayId id : ids) {
    const XrandrOutput* printed = report.Find(services_->ScreenName(id));
    ASSERT_NE(printed, nullptr);
    const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(id, nullptr);
    ASSERT_TRUE(modes.has_value());
    // The lists are compared entry by entry, so the order has to match too, and equal lengths keep
    // the index below within both.
    ASSERT_EQ(modes->size(), printed->modes.size()) << printed->name;
    for (std::size_t i = 0; i < modes->size(); ++i) {
      const DisplayMode& mode = *(*modes)[i];
      const XrandrMode& expected = printed->modes[i];
      EXPECT_EQ(mode.Width(), expected.width) << expected.name;
      EXPECT_EQ(mode.Height(), expected.height) << expected.name;
      EXPECT_EQ(mode.PixelWidth(), expected.width) << expected.name;
      EXPECT_EQ(mode.PixelHeight(), expected.height) << expected.name;
      // Xrandr prints rates with two decimals, hence 0.005. The flags count: 74.25 MHz over 2200 x
      // 1125 is 30 Hz, doubled to 60 by interlacing, and 20.00 MHz over 528 x 314 is 120.63 Hz,
      // halved to 60.32 by double scan.
      EXPECT_NEAR(mode.RefreshRate(), expected.refresh_hz, 0.005) << expected.name;
    }
  }
  // An unknown display has no list at all, which is not the same as an empty one.
  EXPECT_FALSE(services_->CopyAllDisplayModes(12345, nullptr).has_value());
}

// A mode added to an output by hand, then probed on it as well, is listed twice by the server.
TEST_F(X11DisplayServicesTest, ListsAModeThatTheOutputRepeatsOnce) {
  AddOutput("DUMMY1", "1280x720");
  ASSERT_TRUE(server_.Run("xrandr >/dev/null"));  // the probe that lists it again
  const XrandrReport report = Xrandr();
  const XrandrOutput* printed = report.Find("DUMMY1");
  ASSERT_NE(printed, nullptr);
  const auto named_1280x720 = [](const XrandrMode& mode) { return mode.name == "1280x720"; };
  // The test proves something only if the server really repeats the mode, so it stops here when it
  // does not.
  ASSERT_EQ(std::ranges::count_if(printed->modes, named_1280x720), 2) << "the rig repeats no mode";

  const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(Ids()[1], nullptr);
  ASSERT_TRUE(modes.has_value());
  // The set drops repeats of the same size and rate, so it is as long as the list only when the
  // list has none. Comparing the rates exactly is enough, since one mode listed twice has one
  // rate.
  std::set<std::tuple<std::int64_t, std::int64_t, double>> distinct;
  for (const ModeHandle& mode : *modes) {
    distinct.emplace(mode->PixelWidth(), mode->PixelHeight(), mode->RefreshRate());
  }
  EXPECT_EQ(distinct.size(), modes->size());
  // Dropping both copies would also pass the check above; one has to remain.
  EXPECT_EQ(std::ranges::count_if(*modes,
                                  [](const ModeHandle& mode) {
                                    return mode->PixelWidth() == 1280 && mode->PixelHeight() == 720;
                                  }),
            1);
}

TEST_F(X11DisplayServicesTest, CurrentModeIsTheModeOfTheOutputsCrtc) {
  AddOutput("DUMMY1", "1280x720");
  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  const ModeHandle first = services_->CopyDisplayMode(ids[0]);
  const ModeHandle second = services_->CopyDisplayMode(ids[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // No step of this test set DUMMY0, so this is the mode the server started it with.
  EXPECT_EQ(first->Width(), 1920);
  EXPECT_EQ(first->Height(), 1080);
  EXPECT_NEAR(first->RefreshRate(), 60.0, 0.005);
  EXPECT_EQ(second->Width(), 1280);
  EXPECT_EQ(second->Height(), 720);
  EXPECT_EQ(services_->CopyDisplayMode(12345), nullptr);
}

TEST_F(X11DisplayServicesTest, SwitchesAModeAsXrandrThenReports) {
  const DisplayId id = Ids()[0];
  // Same size as the mode in use and another rate, so only the mode's name in xrandr's report can
  // show that the switch took place.
  const ModeHandle fast = FindMode(id, 1920, 1080, 144);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(Switch(*services_, id, fast), ChangeAnswer::kApplied);
  const XrandrReport after_fast = Xrandr();
  const XrandrOutput* dummy0 = after_fast.Find("DUMMY0");
  ASSERT_NE(dummy0, nullptr);
  // Without this flag a report that marks no mode as current would pass, because the check inside
  // the loop would never run.
  bool current_found = false;
  for (const XrandrMode& mode : dummy0->modes) {
    if (mode.current) {
      current_found = true;
      EXPECT_EQ(mode.name, "1920x1080_144");
    }
  }
  EXPECT_TRUE(current_found);

  const ModeHandle small = FindMode(id, 1024, 768);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Switch(*services_, id, small), ChangeAnswer::kApplied);
  const XrandrReport report = Xrandr();
  // DUMMY0 is the only display lit, so the screen shrinks to exactly its size.
  EXPECT_EQ(report.screen_width, 1024);
  EXPECT_EQ(report.screen_height, 768);
  const ModeHandle now = services_->CopyDisplayMode(id);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->Width(), 1024);
  // Switching to the mode already set changes nothing and succeeds.
  EXPECT_EQ(Switch(*services_, id, small), ChangeAnswer::kApplied);
}

TEST_F(X11DisplayServicesTest, SwitchOfTheLeftDisplayMovesTheRightOneWithItsEdge) {
  AddOutput("DUMMY1", "1280x720");
  const DisplayId left = Ids()[0];

  struct Step {
    // The first two fields are the mode to set on the left display; the others are what xrandr
    // must report afterwards.
    std::int64_t width, height;
    std::int64_t right_x, screen_width, screen_height;
  };
  // DUMMY1 stays 1280x720, so the screen is the left width plus 1280 and as high as the higher of
  // the two: 1024 + 1280 = 2304 by 768, then 2560 + 1280 = 3840 by 1440, and back to 3200 by 1080.
  for (const Step step : {Step{1024, 768, 1024, 2304, 768}, Step{2560, 1440, 2560, 3840, 1440},
                          Step{1920, 1080, 1920, 3200, 1080}}) {
    const ModeHandle mode = FindMode(left, step.width, step.height);
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(Switch(*services_, left, mode), ChangeAnswer::kApplied);
    const XrandrReport report = Xrandr();
    const XrandrOutput* right = report.Find("DUMMY1");
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(right->has_geometry);
    EXPECT_EQ(right->x, step.right_x) << step.width;
    EXPECT_EQ(right->y, 0);
    EXPECT_EQ(right->width, 1280);
    EXPECT_EQ(report.screen_width, step.screen_width);
    EXPECT_EQ(report.screen_height, step.screen_height);
  }
}

// Xrandr's order, CRTCs off, resize, CRTCs on, leaves a display dark for a moment, and for good
// when the switching process is killed then. Shrinking, growing and both at once (narrower and
// taller), each CRTC takes its new place while lit.
TEST_F(X11DisplayServicesTest, SwitchesWithoutEverSwitchingACrtcOff) {
  AddOutput("DUMMY1", "1280x720");
  const DisplayId left = Ids()[0];
  // Opened after DUMMY1 was lit, so that the CRTC changes xrandr made for it are not this test's
  // to count.
  CrtcWatch watch(server_.display_name());
  ASSERT_TRUE(watch.Watching());
  // Empties the queue: whatever was heard up to now must not count against the first switch.
  watch.CrtcsSwitchedOff();
  struct Step {
    std::int64_t width, height;
    std::int64_t screen_width, screen_height;
  };
  // From a screen of 3200x1080 the steps go narrower and lower (2560x720), narrower but higher
  // (2304x768), larger both ways (3840x1440) and smaller both ways (3200x1080).
  for (const Step step : {Step{1280, 720, 2560, 720}, Step{1024, 768, 2304, 768},
                          Step{2560, 1440, 3840, 1440}, Step{1920, 1080, 3200, 1080}}) {
    const ModeHandle mode = FindMode(left, step.width, step.height);
    ASSERT_NE(mode, nullptr) << step.width;
    ASSERT_EQ(Switch(*services_, left, mode), ChangeAnswer::kApplied) << step.width;
    // Reading the count also resets it, so a CRTC that went dark is reported for the step that
    // caused it.
    EXPECT_EQ(watch.CrtcsSwitchedOff(), 0) << step.width << "x" << step.height;
    const XrandrReport report = Xrandr();
    EXPECT_EQ(report.Find("DUMMY1")->x, step.width);
    EXPECT_EQ(report.screen_width, step.screen_width);
    EXPECT_EQ(report.screen_height, step.screen_height);
  }
}

// An output that is connected and that no CRTC drives keeps its id and its modes; a restore
// lights it beside the others, a choice does not.
TEST_F(X11DisplayServicesTest, LightsAConnectedDarkOutputForARestoreOnly) {
  AddOutput("DUMMY1", "1280x720");
  ASSERT_TRUE(server_.Run("xrandr >/dev/null"));  // the probe that finds DUMMY1 connected
  const std::vector<DisplayId> lit = Ids();
  ASSERT_EQ(lit.size(), 2u);
  EXPECT_TRUE(services_->UnlitDisplays().empty());
  ASSERT_TRUE(server_.Run("xrandr --output DUMMY1 --off"));

  EXPECT_EQ(Ids(), std::vector<DisplayId>{lit[0]});
  // The id is the one the output had while lit, so a saved arrangement can still name it.
  EXPECT_EQ(services_->UnlitDisplays(), std::vector<DisplayId>{lit[1]});
  EXPECT_EQ(services_->ConnectorName(lit[1]), "DUMMY1");
  EXPECT_EQ(services_->CopyDisplayMode(lit[1]), nullptr);
  // This test added only 1280x720 by hand; 1024x768 is among the modes DUMMY1 lists after the
  // probe.
  const ModeHandle mode = FindMode(lit[1], 1024, 768);
  ASSERT_NE(mode, nullptr);
  // A user's choice treats an output that is off as gone, even for a mode it offers, and leaves it
  // dark.
  EXPECT_EQ(Switch(*services_, lit[1], mode), ChangeAnswer::kDisplayGone);
  EXPECT_FALSE(Xrandr().Find("DUMMY1")->has_geometry);

  EXPECT_EQ(Answer(*services_, {{lit[1], mode}}, ChangePurpose::kRestore), ChangeAnswer::kApplied);
  const XrandrReport report = Xrandr();
  const XrandrOutput* dummy1 = report.Find("DUMMY1");
  ASSERT_TRUE(dummy1->has_geometry);
  // It is placed at the right edge of DUMMY0, 1920, top aligned, so the screen becomes 1920 + 1024
  // = 2944 wide and keeps the height of 1080.
  EXPECT_EQ(dummy1->x, 1920);
  EXPECT_EQ(dummy1->y, 0);
  EXPECT_EQ(dummy1->width, 1024);
  EXPECT_EQ(report.screen_width, 2944);
  EXPECT_EQ(report.screen_height, 1080);
  EXPECT_EQ(Ids(), lit);
  EXPECT_TRUE(services_->UnlitDisplays().empty());
}

// The restore asks for every display at once: each is switched, and one that cannot be is the
// answer while the others still change.
TEST_F(X11DisplayServicesTest, SwitchesEveryDisplayOfOneRequest) {
  AddOutput("DUMMY1", "1280x720");
  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  const ModeHandle left = FindMode(ids[0], 1024, 768);
  const ModeHandle right = FindMode(ids[1], 1280, 720);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // DUMMY1 is asked for the mode it already has, so what changes for it is its place: from x 1920
  // to 1024, the new right edge of DUMMY0.
  EXPECT_EQ(Answer(*services_, {{ids[0], left}, {ids[1], right}}), ChangeAnswer::kApplied);
  EXPECT_EQ(Xrandr().Find("DUMMY0")->width, 1024);
  EXPECT_EQ(Xrandr().Find("DUMMY1")->x, 1024);

  const ModeHandle back = FindMode(ids[0], 1920, 1080);
  ASSERT_NE(back, nullptr);
  // The display that does not exist comes first, so stopping at the first failure would leave
  // DUMMY0 at 1024. The answer reports the failure although DUMMY0 did change.
  EXPECT_EQ(Answer(*services_, {{12345, right}, {ids[0], back}}), ChangeAnswer::kDisplayGone);
  EXPECT_EQ(Xrandr().Find("DUMMY0")->width, 1920);
}

TEST_F(X11DisplayServicesTest, GivesItsConnectionToTheEventLoop) {
  const DisplayEventSource source = services_->EventSource();
  EXPECT_EQ(source.fd, services_->ConnectionFd());
  ASSERT_TRUE(source.on_readable);
  ASSERT_TRUE(source.before_sleep);
  int callbacks = 0;
  services_->RegisterReconfigurationCallback(
      [&callbacks](DisplayId, std::uint32_t) { ++callbacks; });
  ASSERT_TRUE(server_.Run("xrandr --output DUMMY0 --mode 1280x720"));
  // Up to 50 waits of 100 ms, about five seconds, stand in for the event loop. One wake-up may
  // bring no complete change, so reading goes on until a callback has come.
  for (int i = 0; i < 50 && callbacks == 0; ++i) {
    pollfd watched{source.fd, POLLIN, 0};
    poll(&watched, 1, 100);
    source.on_readable();
  }
  EXPECT_GE(callbacks, 1);
}

TEST_F(X11DisplayServicesTest, RefusesModesTheOutputDoesNotOfferAndDisplaysThatAreOff) {
  ASSERT_TRUE(server_.Run(
      "xrandr --newmode 1000x700 58.00 1000 1040 1144 1288 700 701 704 730 -HSync +VSync"));
  ASSERT_TRUE(server_.Run("xrandr --addmode DUMMY1 1000x700"));
  AddOutput("DUMMY1", "1280x720");
  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  // 58.00 MHz over 1288 x 730 is 61.69 Hz, found as 62.
  const ModeHandle only_on_dummy1 = FindMode(ids[1], 1000, 700, 62);
  ASSERT_NE(only_on_dummy1, nullptr);
  // The whole text is kept, so that any change the three refused requests made to what xrandr
  // prints would show.
  const std::string before = server_.Output("xrandr --current");

  // The mode is real but on another output's list; the next one is on no list. Both are refused,
  // while an unknown display is gone, whatever the mode.
  EXPECT_EQ(Switch(*services_, ids[0], only_on_dummy1), ChangeAnswer::kRefused);
  EXPECT_EQ(Switch(*services_, ids[0], ForeignMode()), ChangeAnswer::kRefused);
  EXPECT_EQ(Switch(*services_, 12345, only_on_dummy1), ChangeAnswer::kDisplayGone);
  EXPECT_EQ(server_.Output("xrandr --current"), before);

  const ModeHandle kept = FindMode(ids[1], 1024, 768);
  ASSERT_EQ(kept, nullptr) << "DUMMY1 lists only the modes added to it";
  const ModeHandle listed = FindMode(ids[1], 1000, 700, 62);
  // The handle was taken while the output was on, so the mode is a valid one and only the
  // display's being off can decide the answer.
  ASSERT_TRUE(server_.Run("xrandr --output DUMMY1 --off"));
  EXPECT_EQ(Switch(*services_, ids[1], listed), ChangeAnswer::kDisplayGone);
  const XrandrReport after_off = Xrandr();
  ASSERT_NE(after_off.Find("DUMMY1"), nullptr);
  EXPECT_FALSE(after_off.Find("DUMMY1")->has_geometry);
}

TEST_F(X11DisplayServicesTest, CallsBackAfterAnOutsideChange) {
  std::vector<std::uint32_t> flags_seen;
  ASSERT_EQ(services_->RegisterReconfigurationCallback(
                [&flags_seen](DisplayId, std::uint32_t flags) { flags_seen.push_back(flags); }),
            0);
  // Registering must not call back by itself, and nothing has changed so far.
  services_->ProcessPendingEvents();
  EXPECT_TRUE(flags_seen.empty());

  ASSERT_TRUE(server_.Run("xrandr --output DUMMY0 --mode 1280x720"));
  // Five seconds is only the upper limit; the wait ends with the first callback.
  ProcessEventsUntil([&flags_seen] { return !flags_seen.empty(); }, std::chrono::seconds(5));
  ASSERT_FALSE(flags_seen.empty());
  for (const std::uint32_t flags : flags_seen) EXPECT_EQ(flags, 0u);
  // The burst of notifications of one xrandr command is read, and answered, at once.
  EXPECT_LE(flags_seen.size(), 2u);
  // The list read next shows the change.
  const ModeHandle now = services_->CopyDisplayMode(Ids()[0]);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->Width(), 1280);

  services_->RemoveReconfigurationCallback();
  flags_seen.clear();
  ASSERT_TRUE(server_.Run("xrandr --output DUMMY0 --mode 1024x768"));
  // The condition never holds, so events are read for the full 300 ms: that no callback comes can
  // only be shown by waiting.
  ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(flags_seen.empty());
}

TEST_F(X11DisplayServicesTest, ABrokenConnectionLeavesAnEmptyListAndNoCrash) {
  const DisplayId id = Ids()[0];
  const ModeHandle kept = services_->CopyDisplayMode(id);
  ASSERT_NE(kept, nullptr);
  int callbacks = 0;
  services_->RegisterReconfigurationCallback(
      [&callbacks](DisplayId, std::uint32_t) { ++callbacks; });

  server_.Stop();
  // The loss is noticed only when the events are read, so the loop goes on until the services say
  // they are broken.
  ProcessEventsUntil([this] { return services_->IsBroken(); }, std::chrono::seconds(5));
  EXPECT_TRUE(services_->IsBroken());
  EXPECT_EQ(services_->ConnectionFd(), -1);
  // Losing the server counts as a change, so the listener hears of it and can read the list, which
  // is now empty.
  EXPECT_GE(callbacks, 1);

  // Starts with an entry, so the empty list below shows that the failing call cleared it.
  std::vector<DisplayId> ids = {99};
  EXPECT_NE(services_->GetActiveDisplayList(8, ids), 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(services_->CopyDisplayMode(id), nullptr);
  EXPECT_FALSE(services_->CopyAllDisplayModes(id, nullptr).has_value());
  EXPECT_FALSE(services_->IsBuiltin(id));
  EXPECT_EQ(services_->ScreenName(id), "");
  EXPECT_EQ(Switch(*services_, id, kept), ChangeAnswer::kDisplayGone);
  EXPECT_EQ(kept->Width(), 1920);  // a kept handle still reads
  // With the connection gone this has nothing to read and must simply return.
  services_->ProcessPendingEvents();
}

// A connection that never opened is told apart from one that was lost: IsBroken stays false, and a
// switch is refused, where a lost server answers that the display is gone.
TEST(X11DisplayServicesWithoutServer, ReportsFailureForADisplayThatCannotBeOpened) {
  X11DisplayServices services(":not-a-display");
  EXPECT_EQ(services.ConnectionFd(), -1);
  EXPECT_FALSE(services.IsBroken());
  std::vector<DisplayId> ids;
  EXPECT_NE(services.GetActiveDisplayList(8, ids), 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(Switch(services, 1, ForeignMode()), ChangeAnswer::kRefused);
  EXPECT_EQ(services.EventSource().fd, -1);
  services.ProcessPendingEvents();
}

}  // namespace
}  // namespace qozvar
