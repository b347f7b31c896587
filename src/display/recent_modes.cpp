// RecordRecentMode: the per-display lists of the four modes chosen last, most recent first.
#include "display/recent_modes.h"

#include "display/display_catalogue.h"
#include "services/text_conversions.h"

namespace qozvar {

inline constexpr std::size_t kMaxRecentModes = 4;

namespace {

// The same entry: the same key, or the same sizes and rate with a label of the same kind
// recorded in another language.
bool SameRecentMode(const ProgramState& state, const RecentMode& a, const RecentMode& b) {
  if (a.key == b.key) return true;
  if (a.width != b.width || a.height != b.height || a.pixel_width != b.pixel_width ||
      a.pixel_height != b.pixel_height ||
      RoundedRefreshRate(a.refresh_hz) != RoundedRefreshRate(b.refresh_hz)) {
    return false;
  }
  const std::optional<ModeKind> kind = RecordedLabelKind(state, a.label);
  return kind && kind == RecordedLabelKind(state, b.label);
}

}  // namespace

void RecordRecentMode(ProgramState& state, std::int32_t display, std::int64_t width,
                      std::int64_t height, std::int64_t pixel_width, std::int64_t pixel_height,
                      const Text& label, SaveRecentModesFile save, double refresh_hz) {
  RecentMode mode;
  mode.key = MakeModeKey(width, height, pixel_width, pixel_height, label, refresh_hz);
  mode.width = width;
  mode.height = height;
  mode.pixel_width = pixel_width;
  mode.pixel_height = pixel_height;
  mode.refresh_hz = refresh_hz;
  mode.label = label;

  std::list<RecentMode>& list = state.modes.recent_mode_lists[IntToText(display)];
  // Only the first entry of the mode goes: a loaded file may hold duplicates.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (SameRecentMode(state, *it, mode)) {
      list.erase(it);
      break;
    }
  }
  list.push_front(std::move(mode));
  while (list.size() > kMaxRecentModes) list.pop_back();

  if (save == SaveRecentModesFile::kNow) SaveRecentModes(state);
}

void AdoptFormerRecentModes(ProgramState& state, const std::vector<DisplayId>& displays) {
  RecentModeLists& lists = state.modes.recent_mode_lists;
  bool moved = false;
  for (const DisplayId display : displays) {
    const DisplayId former = state.platform.displays.FormerId(display);
    if (former == 0 || former == display) continue;
    const auto own = lists.find(DisplayKey(display));
    if (own != lists.end() && !own->second.empty()) continue;
    const auto kept = lists.find(DisplayKey(former));
    if (kept == lists.end() || kept->second.empty()) continue;
    std::list<RecentMode> modes = std::move(kept->second);
    lists.erase(kept);
    lists[DisplayKey(display)] = std::move(modes);
    moved = true;
  }
  if (moved) SaveRecentModes(state);
}

}  // namespace qozvar
