/*
 * Builds the program's state on top of fake platform services and turns what the program did to it
 * into plain strings that tests can compare. The constructor takes the displays, which MakeDisplay
 * and Fixtures supply, and fills in the parts of the state listed in its body. AddRecentMode
 * writes straight into the state's lists and RecentKeys reads them back, so neither goes through
 * the recording or file code under test.
 */
#include "display_rig.h"

#include <algorithm>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display_fixture.h"

namespace qozvar::testing {

DisplayRig::DisplayRig(std::vector<FakeDisplay> displays)
    : fake(std::move(displays)), state(fake.Services()) {
  LoadLanguageTable(state, LanguageTableFor(u"en"));
  // Just the path is set. No file is written here, so a test can tell from the file's absence that
  // nothing was saved.
  state.paths.recent_modes_file = folder.Path() + "Preferences/com.tamo.QozVar.prefs";
  state.modes.mode_list_options = std::make_unique<ModeListOptions>();
  state.status.display_symbol_image = app().SymbolImage("display");
  state.status.display2_symbol_image = app().SymbolImage("display.2");
  state.status.system_status_bar = app().SystemStatusBar();
  state.status.status_item =
      state.status.system_status_bar->NewStatusItem(kVariableStatusItemLength);
}

std::vector<std::string> DisplayRig::Outline() const {
  const FakeMenu* menu = StatusMenu();
  return menu ? menu->Outline() : std::vector<std::string>{};
}

std::vector<std::string> DisplayRig::SubmenuOutline(std::size_t index) const {
  const FakeMenu* menu = StatusMenu();
  const FakeMenuItem* item = menu ? menu->Item(index) : nullptr;
  if (!item || !item->SubmenuData()) return {};
  return item->SubmenuData()->Outline();
}

std::vector<std::string> DisplayRig::RecentKeys(const std::u16string& display_key) const {
  std::vector<std::string> keys;
  // A lookup with find, since indexing the map would add an empty list. A missing list and an
  // empty one give the same result here.
  const auto list = state.modes.recent_mode_lists.find(display_key);
  if (list == state.modes.recent_mode_lists.end()) return keys;
  for (const RecentMode& mode : list->second) keys.push_back(ToUtf8(mode.key));
  return keys;
}

void DisplayRig::AddRecentMode(const std::u16string& display_key, std::int64_t width,
                               std::int64_t height, std::int64_t pixel_width,
                               std::int64_t pixel_height, std::u16string label, double refresh_hz) {
  // The list elements are evaluated from left to right, so the key is made from the label before
  // the last element moves it away.
  RecentMode mode{MakeModeKey(width, height, pixel_width, pixel_height, label, refresh_hz),
                  width,
                  height,
                  pixel_width,
                  pixel_height,
                  refresh_hz,
                  std::move(label)};
  // Appends without looking for duplicates or a length limit, so a test adds the most recent mode
  // first and can seed lists that recording would not produce.
  state.modes.recent_mode_lists[display_key].push_back(std::move(mode));
}

// Cuts the text before each line that starts with "[" and sorts the pieces as whole strings. Lines
// ahead of the first group, such as the byte order mark, stay in front.
std::string WithGroupsSorted(const std::string& content) {
  std::string head;
  std::vector<std::string> groups;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    end = end == std::string::npos ? content.size() : end + 1;
    const std::string line = content.substr(start, end - start);
    if (line[0] == '[') groups.emplace_back();
    (groups.empty() ? head : groups.back()) += line;
    start = end;
  }
  std::sort(groups.begin(), groups.end());
  for (const std::string& group : groups) head += group;
  return head;
}

FakeDisplay MakeDisplay(DisplayId id, std::optional<FakeMode> current,
                        std::vector<std::optional<FakeMode>> modes) {
  FakeDisplay display;
  display.id = id;
  display.current = current;
  display.modes = std::move(modes);
  return display;
}

std::vector<FakeDisplay> Fixtures(const std::vector<std::string>& scenarios) {
  std::vector<FakeDisplay> displays;
  for (const std::string& scenario : scenarios) {
    // The loaded vector is a temporary that lives until the loop ends, so its displays can be
    // moved out.
    for (FakeDisplay& display : LoadDisplayFixture(scenario))
      displays.push_back(std::move(display));
  }
  return displays;
}

}  // namespace qozvar::testing
