// The fixed commands of the menu: Start at Login, the About box and the donation link.

#include <fstream>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// A menu that could not be read and a menu without the label both count as not checked.
bool IsChecked(const std::optional<desktop::MenuNode>& menu, const char* label) {
  if (!menu) return false;
  const desktop::MenuNode* item = desktop::FindByLabelPath(*menu, {label});
  return item != nullptr && item->checked();
}

TEST_F(EndToEnd, StartAtLoginWritesTheAutostartEntryAndTheSecondChoiceRemovesIt) {
  StartDesktop();
  Launch();
  const std::filesystem::path entry =
      desktop_->config_home() / "autostart" / "com.tamo.Qoz-Var.desktop";

  Choose({"Start at Login"});
  EXPECT_TRUE(WaitUntil([&] { return IsChecked(Menu(), "Start at Login"); }));
  // The file is checked once, without waiting, so the entry has to be written by the time the menu
  // shows the mark. The same order holds for its removal below.
  ASSERT_TRUE(std::filesystem::exists(entry));
  const std::string text = ReadFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Exec="), std::string::npos) << text;
  EXPECT_NE(text.find("qoz-var"), std::string::npos) << text;

  Choose({"Start at Login"});
  EXPECT_TRUE(WaitUntil([&] { return !IsChecked(Menu(), "Start at Login"); }));
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(EndToEnd, AboutBoxAppearsAndReturnDismissesIt) {
  StartDesktop();
  Launch();
  Choose({"About Qoz-Var..."});
  std::vector<desktop::WindowInfo> dialogs;
  // The condition stores each list it reads, so the window found last is at hand for the key
  // press.
  ASSERT_TRUE(WaitUntil([&] { return !(dialogs = ProgramDialogs()).empty(); }));
  EXPECT_EQ(dialogs.size(), 1u);

  ASSERT_TRUE(x_->PressKey(dialogs[0].id, "Return"));
  EXPECT_TRUE(WaitUntil([&] { return ProgramDialogs().empty(); }));
  EXPECT_EQ(QuitByMenu(), 0) << "the program answers again once the box is closed";
}

TEST_F(EndToEnd, BuyMeACoffeeHandsTheDonationPageToTheBrowser) {
  StartDesktop();
  const std::filesystem::path opened = desktop_->folder() / "opened-urls";
  const std::filesystem::path stand_in = desktop_->stand_in_bin() / "xdg-open";
  // The script replaces the browser opener and notes its arguments. It appends, so a second call
  // would add a line and fail the comparison. The temporary stream closes at the end of the
  // statement, which completes the script before it can be run.
  std::ofstream(stand_in) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
  std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
  Launch();

  Choose({"Buy me a Coffee"});
  // The click returns before the opener has run, so its output file is awaited.
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(opened); }));
  EXPECT_EQ(ReadFile(opened), std::string(QOZVAR_DONATION_URL) + "\n");
}

}  // namespace
}  // namespace qozvar::e2e
