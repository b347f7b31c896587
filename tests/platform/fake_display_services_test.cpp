#include "platform/fake/fake_display_services.h"

#include <gtest/gtest.h>

#include <vector>

namespace qozvar {
namespace {

const FakeMode k1080p{1920, 1080, 1920, 1080, 60.0};
const FakeMode k720p{1280, 720, 1280, 720, 60.0};

FakeDisplayServices TwoDisplays() {
  return FakeDisplayServices({
      FakeDisplay{1, true, "Panel", k1080p, {k1080p, std::nullopt, k720p}},
      FakeDisplay{2, false, "Monitor", k720p, {k720p}},
  });
}

TEST(FakeDisplayServices, CountsEveryModeHandleWhileItLives) {
  FakeDisplayServices displays = TwoDisplays();
  ModeHandle kept;
  {
    std::optional<ModeArray> modes = displays.CopyAllDisplayModes(1, nullptr);
    ModeHandle current = displays.CopyDisplayMode(1);
    ASSERT_TRUE(modes.has_value());
    ASSERT_EQ(modes->size(), 3u);
    EXPECT_EQ((*modes)[1], nullptr);
    EXPECT_EQ(displays.LiveModeHandles(), 3);
    kept = (*modes)[2];
  }
  // The kept handle outlives its list.
  EXPECT_EQ(displays.LiveModeHandles(), 1);
  EXPECT_EQ(kept->Width(), 1280);
  kept.reset();
  EXPECT_EQ(displays.LiveModeHandles(), 0);
}

TEST(FakeDisplayServices, ASuccessfulSwitchChangesTheCurrentModeAndIsRecorded) {
  FakeDisplayServices displays = TwoDisplays();
  const ModeHandle mode = (*displays.CopyAllDisplayModes(1, nullptr))[2];
  EXPECT_EQ(displays.SetDisplayMode(1, *mode), 0);
  EXPECT_EQ(displays.CopyDisplayMode(1)->Width(), 1280);
  EXPECT_EQ(displays.Switches(), (std::vector<FakeSwitch>{{1, k720p, 0}}));
}

struct RefusalCase {
  const char* what;
  void (*arrange)(FakeDisplayServices&);
  DisplayId target;
};

std::string RefusalName(const testing::TestParamInfo<RefusalCase>& param) {
  std::string name = param.param.what;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

class FakeDisplayRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(FakeDisplayRefusal, RefusesAndKeepsTheCurrentMode) {
  FakeDisplayServices displays = TwoDisplays();
  const ModeHandle mode = (*displays.CopyAllDisplayModes(1, nullptr))[2];
  GetParam().arrange(displays);
  EXPECT_NE(displays.SetDisplayMode(GetParam().target, *mode), 0);
  ASSERT_EQ(displays.Switches().size(), 1u);
  EXPECT_NE(displays.Switches()[0].result, 0);
  if (FakeDisplay* display = displays.Find(1)) {
    EXPECT_EQ(display->current, k1080p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeDisplayRefusal,
    testing::Values(
        RefusalCase{"refused once", [](FakeDisplayServices& d) { d.RefuseNextSwitch(); }, 1},
        RefusalCase{"every switch fails", [](FakeDisplayServices& d) { d.failures.switches = 7; },
                    1},
        RefusalCase{"display vanished", [](FakeDisplayServices& d) { d.RemoveDisplay(1); }, 1},
        RefusalCase{"mode of another display", [](FakeDisplayServices&) {}, 2},
        RefusalCase{"mode no longer offered",
                    [](FakeDisplayServices& d) { d.Find(1)->modes = {k1080p}; }, 1}),
    RefusalName);

TEST(FakeDisplayServices, RefusesAModeOfAnotherBackEnd) {
  struct ForeignMode final : DisplayMode {
    std::int64_t Width() const override { return 1280; }
    std::int64_t Height() const override { return 720; }
    std::int64_t PixelWidth() const override { return 1280; }
    std::int64_t PixelHeight() const override { return 720; }
    double RefreshRate() const override { return 60.0; }
  };
  FakeDisplayServices displays = TwoDisplays();
  EXPECT_NE(displays.SetDisplayMode(1, ForeignMode{}), 0);
}

TEST(FakeDisplayServices, FiresTheCallbackWithTheChosenFlagsUntilRemoved) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<std::uint32_t> flags;
  EXPECT_FALSE(displays.FireReconfiguration(1, 0));
  ASSERT_EQ(displays.RegisterReconfigurationCallback(
                [&](DisplayId, std::uint32_t f) { flags.push_back(f); }),
            0);
  EXPECT_TRUE(displays.FireReconfiguration(1, kBeginConfigurationFlag));
  EXPECT_TRUE(displays.FireReconfiguration(2, 0x10));
  displays.RemoveReconfigurationCallback();
  EXPECT_FALSE(displays.FireReconfiguration(1, 0));
  EXPECT_EQ(flags, (std::vector<std::uint32_t>{kBeginConfigurationFlag, 0x10}));
}

TEST(FakeDisplayServices, ListsAtMostTheDisplaysAskedFor) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<DisplayId> ids;
  ASSERT_EQ(displays.GetActiveDisplayList(1, ids), 0);
  EXPECT_EQ(ids, std::vector<DisplayId>{1});
  displays.failures.active_display_list = 3;
  EXPECT_EQ(displays.GetActiveDisplayList(8, ids), 3);
}

}  // namespace
}  // namespace qozvar
