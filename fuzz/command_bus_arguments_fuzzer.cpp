// The two strings of the tray's SetMode call, as any peer on the bus may send them (split at
// the input's first NUL), handed to the command over two fake displays. The reply comes once;
// its status follows from what the strings name in the catalogue, checked here against the
// catalogue itself; the switch happens for status 0 only, to the mode named, and that mode then
// heads the display's recent list. A reply is one line when the strings are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "commands/display_commands.h"
#include "commands/keep_or_revert.h"
#include "commands/mode_pattern.h"
#include "core/program_state.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "services/files.h"
#include "services/text_conversions.h"

namespace qozvar::fuzz {
namespace {

// A HiDPI panel and an external monitor whose 1920x1080 comes at two rates.
std::vector<FakeDisplay> Displays() {
  FakeDisplay panel;
  panel.id = 1;
  panel.builtin = true;
  panel.name = "Built-in Display";
  panel.connector = "eDP-1";
  panel.current = FakeMode{3024, 1964, 0, 2};
  panel.modes = {FakeMode{3024, 1964, 0, 2}, FakeMode{2560, 1664, 0, 2}, FakeMode{1512, 982, 0, 1}};
  FakeDisplay monitor;
  monitor.id = 6;
  monitor.name = "Office Monitor";
  monitor.connector = "DP-1";
  monitor.current = FakeMode{1920, 1080, 60, 1};
  monitor.modes = {FakeMode{1920, 1080, 60, 1}, FakeMode{1280, 720, 60, 1},
                   FakeMode{1920, 1080, 59.94, 1}, std::nullopt};
  return {panel, monitor};
}

// The displays `wanted` names: by the catalogue's name when one display has it, else by
// connector, else by id.
std::vector<const DisplayEntry*> DisplaysNamed(ProgramState& state, std::string_view wanted) {
  std::vector<const DisplayEntry*> by_name;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (ToUtf8(display.name) == wanted) by_name.push_back(&display);
  }
  if (by_name.size() == 1) return by_name;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (state.platform.displays.ConnectorName(display.display_id) == wanted ||
        std::to_string(display.display_id) == wanted) {
      return {&display};
    }
  }
  return {};
}

bool Fits(const DisplayModeEntry& entry, const ModePattern& pattern) {
  if (entry.width != pattern.width || entry.height != pattern.height) return false;
  if (pattern.kind && KindFromEnglishName(ToUtf8(entry.label)) != pattern.kind) return false;
  return !pattern.refresh_hz || std::fabs(entry.refresh_hz - *pattern.refresh_hz) <= 0.5;
}

void Check(ProgramState& state, FakeDisplayServices& displays, std::string_view display,
           std::string_view mode) {
  int replies = 0;
  CommandReply reply;
  SetModeCommand(state, display, mode, KeepQuestion::kNever, [&](CommandReply r) {
    ++replies;
    reply = std::move(r);
  });
  if (replies != 1) Fail("the command did not reply exactly once");
  const std::vector<FakeSwitch> switches = displays.Switches();
  if (reply.status != CommandStatus::kDone && !switches.empty()) Fail("switched, yet refused");
  const bool one_line_asked = display.find_first_of("\r\n") == std::string_view::npos &&
                              mode.find_first_of("\r\n") == std::string_view::npos;
  if (one_line_asked && reply.text.find_first_of("\r\n") != std::string::npos) {
    Fail("a reply of more than one line");
  }

  const std::optional<ModePattern> pattern = ParseModePattern(mode);
  if ((reply.status == CommandStatus::kUsage) != !pattern) Fail("MODE refused or taken wrongly");
  if (!pattern) return;
  const std::vector<const DisplayEntry*> named = DisplaysNamed(state, display);
  if ((reply.status == CommandStatus::kNoSuchDisplay) != named.empty()) {
    Fail("DISPLAY refused or taken wrongly");
  }
  if (named.empty()) return;
  const DisplayEntry& target = *named.front();
  bool offered = false;
  for (const DisplayModeEntry& entry : target.modes) offered = offered || Fits(entry, *pattern);
  if ((reply.status == CommandStatus::kNoSuchMode) == offered) Fail("a mode found or missed");
  if (!offered) return;

  if (reply.status != CommandStatus::kDone || !reply.text.empty()) Fail("a switch not done");
  if (switches.size() != 1 || switches.front().display != target.display_id) {
    Fail("not one switch, of the display named");
  }
  const auto list = state.modes.recent_mode_lists.find(DisplayKey(target.display_id));
  if (list == state.modes.recent_mode_lists.end() || list->second.empty() ||
      list->second.front().width != pattern->width ||
      list->second.front().height != pattern->height) {
    Fail("the mode switched to does not head the recent list");
  }
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  const auto [display, mode] = OperandsOf(data, size);

  FakePlatform platform(Displays());
  ProgramState state(platform.Services());
  state.has_status_menu = false;
  state.paths.recent_modes_file = ScratchPath("recent.prefs");
  RemoveFile(state.paths.recent_modes_file);
  LoadLanguageTable(state, LanguageTableFor(u"en"));
  LoadModeSettings(state);
  BuildDisplayList(state);
  Check(state, platform.displays, display, mode);
  ReleaseDisplayList(state);
  return 0;
}
