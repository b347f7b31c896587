// A storm of display reconfigurations while a shell reads the menu and chooses modes: the
// program keeps answering with whole menus, and its memory settles back once the storm is over.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "e2e_fixture.h"
#include "resident_size.h"

namespace qozvar::e2e {
namespace {

constexpr int kReconfigurations = 1000;
constexpr int kReadsPerChoice = 4;
constexpr double kMemoryGrowthAllowed = 0.10;

// One xrandr command each, in a cycle that switches DUMMY2 off and on and changes the modes of
// the two others. Everything fits the screen whatever the chooser has set meanwhile: DUMMY1 is put
// back beside DUMMY0 whenever xrandr changes DUMMY0's width, since the program's switches move it
// with DUMMY0's edge and xrandr does not, so gaps would add up until a choice no longer fits.
// DUMMY0 and DUMMY1 stay on between runs. Within one run xrandr may switch a display off for a
// moment (it turns off what would not fit the new screen size, then sets it again), so a choice
// waits for its turn and never meets a display that xrandr has half set.
const std::vector<std::vector<std::string>> kReconfigurationCycle = {
    {"--output", "DUMMY2", "--off"},
    {"--output", "DUMMY1", "--mode", "800x600"},
    {"--output", "DUMMY2", "--mode", "1024x768", "--pos", "0x1080"},
    {"--output", "DUMMY0", "--mode", "1600x900", "--output", "DUMMY1", "--right-of", "DUMMY0"},
    {"--output", "DUMMY1", "--mode", "1280x720"},
    {"--output", "DUMMY0", "--mode", "1920x1080", "--output", "DUMMY1", "--right-of", "DUMMY0"},
};

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The shape every menu has, whatever the displays did: one submenu per display, each with at
// most four recent modes and at most one mode checked in its catalogue, and the fixed items.
std::string MenuFault(const desktop::MenuNode& menu) {
  static const std::vector<std::string> kFixedItems = {
      "----", "About Qoz-Var...", "----", "Buy me a Coffee",
      "----", "Start at Login",   "----", "Quit"};
  static const std::regex kDisplayName("DUMMY[0-9]+");
  // Twins (two modes that would read alike) carry their rates with two decimals.
  static const std::regex kModeTitle("[0-9]+x[0-9]+ - Native @ [0-9]+(\\.[0-9]{2})? Hz");
  const std::vector<std::string> top = TopLevelLabels(menu);
  if (top.size() <= kFixedItems.size() ||
      !std::equal(kFixedItems.begin(), kFixedItems.end(), top.end() - kFixedItems.size())) {
    return "no display submenu, or the fixed items are not at the end";
  }
  for (std::size_t i = 0; i < top.size() - kFixedItems.size(); ++i) {
    const desktop::MenuNode& item = menu.children[i];
    if (!std::regex_match(top[i], kDisplayName) || !item.has_submenu) {
      return "item " + top[i] + " is not a display submenu";
    }
    const DisplaySubmenu submenu = SplitDisplaySubmenu(item);
    // Modes listed twice with the same size and rate are both current, so every checked mode
    // must carry the same title.
    std::vector<std::string> checked_titles;
    for (const ModeItem& mode : submenu.modes) {
      if (mode.checked) checked_titles.push_back(mode.title);
    }
    const auto checked = checked_titles.size();
    const bool one_current_mode = std::adjacent_find(checked_titles.begin(), checked_titles.end(),
                                                     std::not_equal_to<>()) == checked_titles.end();
    if (submenu.modes.empty() || !one_current_mode || submenu.recent.size() > 4) {
      return top[i] + " has " + std::to_string(submenu.modes.size()) + " modes, " +
             std::to_string(checked) + " checked, " + std::to_string(submenu.recent.size()) +
             " recent";
    }
    for (const std::vector<ModeItem>* section : {&submenu.recent, &submenu.modes}) {
      for (const ModeItem& mode : *section) {
        if (!std::regex_match(mode.title, kModeTitle)) return "mode title \"" + mode.title + "\"";
      }
    }
  }
  return {};
}

class EndToEndLoad : public EndToEnd {
 protected:
  // Runs the reconfigurations on a thread of their own while this one reads the menu and,
  // every few reads, chooses an unchecked mode of DUMMY0 or DUMMY1.
  void Storm(int reconfigurations) {
    std::atomic<bool> done = false;
    std::thread reconfigurer([&] {
      // xrandr reads the arrangement, then sets it in several requests: should a choice still
      // take effect in between, the run fails having changed nothing, and is repeated.
      for (int attempt = 0; reconfigured_ < reconfigurations && attempt < 2 * reconfigurations;
           ++attempt) {
        std::vector<std::string> argv{"xrandr"};
        const auto& step = kReconfigurationCycle[static_cast<std::size_t>(reconfigured_) %
                                                 kReconfigurationCycle.size()];
        argv.insert(argv.end(), step.begin(), step.end());
        const std::lock_guard turn(xrandr_or_choice_);
        if (RunCommand(argv, desktop_->environment()).exit_status == 0) {
          ++reconfigured_;
        } else {
          ++failed_xrandr_;
        }
      }
      done = true;
    });
    while (!done && !program_->Ending()) {
      const std::optional<desktop::MenuNode> menu = Menu();
      ++reads_;
      const std::string fault = menu ? MenuFault(*menu) : "the menu cannot be read";
      if (!fault.empty()) {
        ++faulty_reads_;
        ADD_FAILURE() << fault << "\n" << (menu ? desktop::MenuToText(*menu).toStdString() : "");
      }
      if (menu && reads_ % kReadsPerChoice == 0 && ChooseAMode()) ++choices_;
    }
    reconfigurer.join();
  }

  // The screen is at most 5120x2880: a larger mode of DUMMY0 with DUMMY1 beside it does not fit,
  // and its refusal rightly brings up the alert. Up to 1920x1200 any two fit side by side.
  static bool FitsBesideTheOthers(const desktop::MenuNode& item) {
    static const std::regex kSize("^([0-9]+)x([0-9]+) ");
    std::smatch size;
    const std::string label = item.label.toStdString();
    return std::regex_search(label, size, kSize) && std::stoi(size[1]) <= 1920 &&
           std::stoi(size[2]) <= 1200;
  }

  // Between two xrandr runs, once the menu shows what the displays run, as a person sees it
  // before choosing.
  bool ChooseAMode() {
    const std::lock_guard turn(xrandr_or_choice_);
    if (!WaitUntil([&] { return MenuIsCurrent(); }, std::chrono::seconds(5))) return false;
    const std::optional<desktop::MenuNode> menu = Menu();
    if (!menu) return false;
    const char* display = choices_ % 2 == 0 ? "DUMMY0" : "DUMMY1";
    const desktop::MenuNode* submenu = desktop::FindByLabelPath(*menu, {display});
    if (submenu == nullptr) return false;
    std::vector<const desktop::MenuNode*> unchecked;
    for (const desktop::MenuNode& item : submenu->children) {
      if (!item.is_separator && item.enabled && !item.checked() && FitsBesideTheOthers(item)) {
        unchecked.push_back(&item);
      }
    }
    if (unchecked.empty()) return false;
    const desktop::MenuNode* item = unchecked[static_cast<std::size_t>(reads_) % unchecked.size()];
    if (!desktop::ClickItem(*bus_, *menu_address_, item->id)) return false;
    // Taken once the display runs it; a choice the display system refuses shows the alert
    // that the end checks.
    WaitUntil(
        [&] {
          const std::vector<XrandrOutput> outputs = Outputs();
          const XrandrOutput* output = FindOutput(outputs, display);
          return output != nullptr && output->CurrentMode() != nullptr &&
                 MenuTitleOf(*output, *output->CurrentMode()) == item->label.toStdString();
        },
        std::chrono::seconds(5));
    // A mode new to its display asks to be kept; kept, the next choice is taken too.
    if (WaitUntil([&] { return !ProgramDialogs().empty(); }, std::chrono::milliseconds(500))) {
      for (const desktop::WindowInfo& dialog : ProgramDialogs()) x_->PressKey(dialog.id, "Alt+k");
      WaitUntil([&] { return ProgramDialogs().empty(); }, std::chrono::seconds(2));
    }
    return true;
  }

  // True once every active output's submenu has its current mode checked.
  bool MenuIsCurrent() {
    for (const XrandrOutput& output : Outputs()) {
      if (!output.active || output.CurrentMode() == nullptr) continue;
      const std::optional<DisplaySubmenu> submenu = SubmenuOf(output.name);
      if (!submenu) return false;
      const std::string title = MenuTitleOf(output, *output.CurrentMode());
      if (std::none_of(submenu->modes.begin(), submenu->modes.end(),
                       [&](const ModeItem& mode) { return mode.checked && mode.title == title; })) {
        return false;
      }
    }
    return true;
  }

  std::optional<desktop::MenuAddress> menu_address_;
  std::mutex xrandr_or_choice_;
  std::atomic<int> reconfigured_ = 0;
  std::atomic<int> failed_xrandr_ = 0;
  int reads_ = 0;
  int faulty_reads_ = 0;
  int choices_ = 0;
};

TEST_F(EndToEndLoad, AThousandReconfigurationsLeaveEveryMenuWholeAndTheMemoryWhereItWas) {
  StartDesktop({.outputs = 3});
  Launch();
  menu_address_ = desktop::FindRegisteredMenu(*bus_);
  ASSERT_TRUE(menu_address_.has_value());
  desktop_->Xrandr({"--output", "DUMMY2", "--pos", "0x1080"});
  // The cycle brings DUMMY2 back at 1024x768; made its last chosen mode, the program's restore
  // of a display that comes back leaves it there.
  Choose({"DUMMY2", "1024x768 - Native @ 60 Hz"});
  KeepNewMode();
  ASSERT_TRUE(WaitUntil(
      [&] { return FindOutput(Outputs(), "DUMMY2")->CurrentMode()->name == "1024x768"; }));
  // A first round fills the caches that any run fills once (fonts, icons, the bus's tables).
  Storm(static_cast<int>(kReconfigurationCycle.size()) * 10);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsCurrent(); })) << MenuDump();
  const long before = ResidentKilobytes(program_->pid());
  reconfigured_ = failed_xrandr_ = 0;
  reads_ = faulty_reads_ = choices_ = 0;

  Storm(kReconfigurations);

  ASSERT_EQ(program_->Ending(), std::nullopt) << program_->Log();
  EXPECT_EQ(reconfigured_, kReconfigurations);
  EXPECT_EQ(faulty_reads_, 0) << "of " << reads_ << " reads";
  EXPECT_TRUE(WaitUntil([&] { return MenuIsCurrent(); })) << MenuDump();
  const long after = ResidentKilobytes(program_->pid());
  std::printf(
      "%d reconfigurations (%d xrandr runs failed and were repeated), %d menu reads, %d choices; "
      "resident %ld kB before, %ld kB after\n",
      reconfigured_.load(), failed_xrandr_.load(), reads_, choices_, before, after);
  if (kResidentSizeTells) {
    EXPECT_LE(static_cast<double>(after), static_cast<double>(before) * (1 + kMemoryGrowthAllowed));
  }
  EXPECT_TRUE(ProgramDialogs().empty()) << "an alert came up during the storm";
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
