// How the program ends, and what the next launch makes of it.

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

enum class Ending { kQuitItem, kSigterm };

class EndToEndShutdown : public EndToEnd, public ::testing::WithParamInterface<Ending> {
 protected:
  // Both branches return the program's exit status, so the test can hold the menu item and the
  // signal to the same outcome.
  std::optional<int> End() {
    if (GetParam() == Ending::kQuitItem) return QuitByMenu();
    program_->Terminate();
    return program_->WaitForExit();
  }
};

// Gives "" for an output that is missing or has no current mode, so it can be polled while the
// displays change. The name is returned by value because callers pass the temporary list from
// Outputs().
std::string CurrentModeName(const std::vector<XrandrOutput>& outputs, const std::string& name) {
  const XrandrOutput* output = FindOutput(outputs, name);
  return output && output->CurrentMode() ? output->CurrentMode()->name : "";
}

TEST_P(EndToEndShutdown, EndsWithStatusZeroAndTheNextLaunchRestoresEachDisplaysLastMode) {
  StartDesktop();
  Launch();
  // Taken before the first choice, since these are the modes put back between the two launches.
  const std::vector<XrandrOutput> original = Outputs();
  Choose({"DUMMY1", "800x600 - Native @ 60 Hz"});
  KeepNewMode();
  ASSERT_TRUE(WaitUntil([&] { return CurrentModeName(Outputs(), "DUMMY1") == "800x600"; }));
  Choose({"DUMMY0", "1280x720 - Native @ 60 Hz"});
  KeepNewMode();
  ASSERT_TRUE(WaitUntil([&] { return CurrentModeName(Outputs(), "DUMMY0") == "1280x720"; }));

  EXPECT_EQ(End(), 0);
  // Read only after End() has returned, so it shows what the finished program left behind. The
  // file keeps two decimals where the menu rounds: the 800x600 mode chosen as "60 Hz" is saved as
  // 60.32.
  const std::string saved = ReadFile(RecentModesFile());
  EXPECT_NE(saved.find("mode_1 = 800|600|800|600|Native|60.32\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("mode_1 = 1280|720|1280|720|Native|60.00\n"), std::string::npos) << saved;

  // Someone else puts the displays back; the next launch brings the chosen modes again.
  desktop_->Xrandr({"--output", "DUMMY0", "--mode", CurrentModeName(original, "DUMMY0"), "--output",
                    "DUMMY1", "--mode", CurrentModeName(original, "DUMMY1")});
  // If DUMMY1 still ran 800x600 here, the wait below could succeed without the second launch
  // restoring it.
  ASSERT_EQ(CurrentModeName(Outputs(), "DUMMY1"), CurrentModeName(original, "DUMMY1"));
  Launch();
  // Both names come from one reading of the outputs, so the two modes must hold at the same
  // moment.
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<XrandrOutput> outputs = Outputs();
    return CurrentModeName(outputs, "DUMMY1") == "800x600" &&
           CurrentModeName(outputs, "DUMMY0") == "1280x720";
  })) << desktop_->Xrandr({"--current"});
}

INSTANTIATE_TEST_SUITE_P(ByQuitItemAndBySigterm, EndToEndShutdown,
                         ::testing::Values(Ending::kQuitItem, Ending::kSigterm),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           // Becomes the last part of the test's name, where GoogleTest accepts no
                           // spaces or dashes.
                           return param_info.param == Ending::kQuitItem ? "QuitItem" : "Sigterm";
                         });

}  // namespace
}  // namespace qozvar::e2e
