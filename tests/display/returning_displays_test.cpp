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

}  // namespace
}  // namespace qozvar::testing
