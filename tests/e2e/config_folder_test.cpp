// Where the program keeps its files when the environment names the configuration folder in a
// way the program does not take (a relative XDG_CONFIG_HOME is ignored, as if unset).

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

TEST_F(EndToEnd, KeepsTheStartAtLoginFlagBesideTheRecentModesWhateverTheEnvironmentSays) {
  StartDesktop();
  const std::filesystem::path ignored = desktop_->folder() / "relative-config";
  const std::filesystem::path config =
      std::filesystem::path(desktop_->environment().at("HOME")) / ".config";
  Launch({{"XDG_CONFIG_HOME",
           std::filesystem::relative(ignored, std::filesystem::current_path()).string()}});
  Choose({"Start at Login"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(config / "autostart"); }));
  EXPECT_EQ(QuitByMenu(), 0);

  EXPECT_TRUE(std::filesystem::exists(config / "com.tamo.QozVar.prefs"));
  const std::filesystem::path settings = config / "com.tamo" / "Qoz-Var.conf";
  ASSERT_TRUE(std::filesystem::exists(settings));
  EXPECT_NE(ReadFile(settings).find("Login=1"), std::string::npos) << ReadFile(settings);
  EXPECT_FALSE(std::filesystem::exists(ignored)) << "Qt's own reading of XDG_CONFIG_HOME";
}

}  // namespace
}  // namespace qozvar::e2e
