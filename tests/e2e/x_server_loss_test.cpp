// The X server going away under the running program: it ends as after Quit, with the recent
// modes saved and exit status 0, neither hanging nor spinning on the dead connection.

#include <signal.h>

#include <cstdio>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

struct ServerEnd {
  const char* name;
  int signal;
};

class EndToEndServerLoss : public EndToEnd, public ::testing::WithParamInterface<ServerEnd> {
 protected:
  void EndTheServer() {
    // The test's own X connection goes first: Xlib would end the test on the broken one.
    x_.reset();
    const pid_t server = std::stoi(ReadFile(desktop_->folder() / "xorg" / "pid"));
    ASSERT_EQ(kill(server, GetParam().signal), 0);
  }
};

// A display's current mode as the program remembers a mode it found rather than chose.
std::string SeededModeValue(const XrandrMode& mode) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", mode.refresh_hz);
  const std::string w = std::to_string(mode.width);
  return w + "|" + std::to_string(mode.height) + "|" + w + "|0|Native|" + rate;
}

TEST_P(EndToEndServerLoss, EndsWithStatusZeroAfterSavingTheModesItFound) {
  StartDesktop();
  Launch();
  const std::vector<XrandrOutput> outputs = Outputs();
  // Nothing was chosen, so the modes found at start-up are saved only when the program ends.
  ASSERT_FALSE(std::filesystem::exists(RecentModesFile()));

  EndTheServer();

  EXPECT_EQ(program_->WaitForExit(), 0) << program_->Ending().value_or("still running");
  const std::string saved = ReadFile(RecentModesFile());
  for (const char* name : {"DUMMY0", "DUMMY1"}) {
    const XrandrMode* current = FindOutput(outputs, name)->CurrentMode();
    ASSERT_NE(current, nullptr) << name;
    EXPECT_NE(saved.find("mode_1 = " + SeededModeValue(*current) + "\n"), std::string::npos)
        << name << " in\n"
        << saved;
  }
}

INSTANTIATE_TEST_SUITE_P(ByShutdownAndByCrash, EndToEndServerLoss,
                         ::testing::Values(ServerEnd{"Sigterm", SIGTERM},
                                           ServerEnd{"Sigkill", SIGKILL}),
                         [](const ::testing::TestParamInfo<ServerEnd>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace qozvar::e2e
