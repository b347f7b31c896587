// A display that comes back gets its last chosen mode, once; displays that stayed are left alone.
#include "display/returning_displays.h"

#include <gtest/gtest.h>

#include "display/status_menu.h"
#include "display_fixture.h"
#include "display_rig.h"

namespace qozvar::testing {
namespace {

// external_60hz_twins (display 6) stays; external_144hz (display 2) goes and comes back at
// 1920x1080 while its last chosen mode is 2560x1440 at 144 Hz.
class ReturningDisplaysTest : public ::testing::Test {
 protected:
  ReturningDisplaysTest() : rig(Fixtures({"external_60hz_twins", "external_144hz"})) {
    // Display 6's last chosen mode is not its current one, yet it stayed: it is not touched.
    rig.AddRecentMode(u"6", 1280, 720, 1280, 720, u"Native", 60);
    BuildStatusMenu(rig.state);
    NoteKnownDisplays(rig.state);
    returning = *rig.displays().Find(2);
    rig.displays().RemoveDisplay(2);
    Rebuild();
    returning.current = FakeMode{1920, 1080, 60, 1.0};
    rig.displays().AddDisplay(returning);
  }

  void Rebuild() {
    BuildStatusMenu(rig.state);
    RestoreReturningDisplays(rig.state);
  }

  DisplayRig rig;
  FakeDisplay returning;
};

TEST_F(ReturningDisplaysTest, PutsTheReturningDisplayBackOnceAndLeavesTheOtherAlone) {
  Rebuild();
  ASSERT_EQ(rig.displays().Switches().size(), 1u);
  EXPECT_EQ(rig.displays().Switches()[0].display, 2u);
  EXPECT_EQ(rig.displays().Switches()[0].mode, (FakeMode{2560, 1440, 144, 1.0}));

  Rebuild();  // the change the switch causes: the display is known by now
  EXPECT_EQ(rig.displays().Switches().size(), 1u);
}

TEST_F(ReturningDisplaysTest, ARefusalShowsNothingAndIsNotTriedAgain) {
  rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
  Rebuild();
  Rebuild();
  EXPECT_EQ(rig.displays().Switches().size(), 1u);
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.app().Beeps(), 0);
}

// X11 shows a monitor plugged in while the program runs as connected and dark, and the program
// lights it in its last mode; one that goes dark while the program watches (turned off) stays so.
TEST(ReturningUnlitDisplays, AreLitOnceAndADisplayThatWentDarkStaysDark) {
  constexpr FakeMode k720p{1280, 720, 60};
  constexpr FakeMode kXga{1024, 768, 60};
  DisplayRig rig({MakeDisplay(1, k720p, {k720p, kXga}), MakeDisplay(2, k720p, {k720p, kXga})});
  rig.AddRecentMode(u"1", 1024, 768, 1024, 768, u"Native", 60);
  rig.AddRecentMode(u"2", 1024, 768, 1024, 768, u"Native", 60);
  rig.AddRecentMode(u"3", 1024, 768, 1024, 768, u"Native", 60);
  BuildStatusMenu(rig.state);
  NoteKnownDisplays(rig.state);
  const auto rebuild = [&rig] {
    BuildStatusMenu(rig.state);
    RestoreReturningDisplays(rig.state);
  };

  rig.displays().Find(1)->lit = false;
  rebuild();
  EXPECT_TRUE(rig.displays().Switches().empty());

  FakeDisplay plugged = MakeDisplay(3, std::nullopt, {k720p, kXga});
  plugged.lit = false;
  rig.displays().AddDisplay(plugged);
  rebuild();
  rebuild();
  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{3, kXga, ChangeAnswer::kApplied}}));
  EXPECT_FALSE(rig.displays().Find(1)->lit);
  EXPECT_EQ(rig.displays().Find(2)->current, k720p) << "a display that stayed is not touched";
}

}  // namespace
}  // namespace qozvar::testing
