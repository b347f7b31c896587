// The recent-modes file with any bytes in it: loading keeps only well-formed entries, at most
// four per display, and what was loaded saves to a file that loads back to the same lists.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "core/program_state.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "services/text_conversions.h"

namespace qozvar::fuzz {
namespace {

void CheckLoadedLists(const RecentModeLists& lists) {
  for (const auto& [display_key, list] : lists) {
    if (list.size() > 4) Fail("more than four modes loaded for a display");
    for (const RecentMode& mode : list) {
      if (mode.width < 1 || mode.height < 1) Fail("a mode without a size was loaded");
      if (mode.key != MakeModeKey(mode.width, mode.height, mode.pixel_width, mode.pixel_height,
                                  mode.label, mode.refresh_hz)) {
        Fail("a loaded mode's key does not match its fields");
      }
    }
  }
}

// The refresh rate is stored with two decimals, so it is compared as stored.
bool SameStoredMode(const RecentMode& a, const RecentMode& b) {
  return a.width == b.width && a.height == b.height && a.pixel_width == b.pixel_width &&
         a.pixel_height == b.pixel_height && a.label == b.label &&
         FloatToText(a.refresh_hz, 2) == FloatToText(b.refresh_hz, 2);
}

bool SameList(const std::list<RecentMode>& a, const std::list<RecentMode>& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (!SameStoredMode(*i, *j)) return false;
  }
  return true;
}

Text LowerAscii(Text text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// Group names match without regard to ASCII case, so keys that differ only so share a group
// when saved. Real display keys are decimal numbers.
bool KeysDistinctIgnoringCase(const RecentModeLists& lists) {
  TextKeyedMap<int> seen;
  for (const auto& entry : lists) {
    if (++seen[LowerAscii(entry.first)] > 1) return false;
  }
  return true;
}

// A display whose list came out empty is not saved with modes, so it does not load again.
void CheckReloaded(const RecentModeLists& loaded, const RecentModeLists& reloaded) {
  std::size_t non_empty = 0;
  for (const auto& [display_key, list] : loaded) {
    if (list.empty()) continue;
    ++non_empty;
    const auto found = reloaded.find(display_key);
    if (found == reloaded.end()) Fail("a display's modes were not saved");
    if (!SameList(list, found->second)) Fail("a display's modes changed by saving");
  }
  if (reloaded.size() != non_empty) Fail("saving added a display");
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  // Made once: only the recent lists and the file's path change from input to input, and
  // LoadRecentModes empties the lists first.
  static FakePlatform platform;
  static ProgramState state(platform.Services());
  state.paths.recent_modes_file = ScratchPath("damaged.prefs");
  WriteWholeFile(state.paths.recent_modes_file, data, size);

  LoadRecentModes(state);
  CheckLoadedLists(state.modes.recent_mode_lists);
  if (!KeysDistinctIgnoringCase(state.modes.recent_mode_lists)) return 0;

  const RecentModeLists loaded = state.modes.recent_mode_lists;
  state.paths.recent_modes_file = ScratchPath("saved.prefs");
  SaveRecentModes(state);
  LoadRecentModes(state);
  CheckLoadedLists(state.modes.recent_mode_lists);
  CheckReloaded(loaded, state.modes.recent_mode_lists);
  return 0;
}
