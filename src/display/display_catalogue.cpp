// BuildDisplayList and ReleaseDisplayList: the picture of the active displays behind the menu.
#include "display/display_catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/texts.h"
#include "display/mode_match.h"
#include "display/recent_modes.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

struct CurrentMode {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  double refresh_hz = 0.0;
  ModeKind kind = ModeKind::kNative;
};

constexpr std::size_t kMaxNameLength = 64;

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A screen name is outside input that becomes a menu title: a TAB would split it into title and
// shortcut, control characters have no glyph, and a very long one would stretch the menu.
// The toolkit removes "&", so a name of nothing else counts as no name.
Text CleanDisplayName(Text name) {
  std::replace_if(name.begin(), name.end(), IsControl, u' ');
  const auto first = name.find_first_not_of(u' ');
  if (first == Text::npos || name.find_first_not_of(u"& ") == Text::npos) return {};
  name = name.substr(first, name.find_last_not_of(u' ') - first + 1);
  if (name.size() > kMaxNameLength) {
    name.resize(kMaxNameLength - 1);
    if (name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
    name += u'\u2026';
  }
  return name;
}

Text DisplayName(ProgramState& state, DisplayId display) {
  Text name = CleanDisplayName(FromUtf8(state.platform.displays.ScreenName(display)));
  if (name.empty()) name = Localized(state, TextId::kDisplayPrefix) + DisplayKey(display);
  return name;
}

// Two monitors of one model have one name; each such name gets what tells the displays apart:
// the connector ("Dell P2417H (DP-2)"), else the display id. Names that differ stay as they are.
void TellTwinsApart(ProgramState& state) {
  DisplayList& displays = state.menu.display_list;
  std::unordered_map<Text, int> named;
  for (const DisplayEntry& display : displays) ++named[display.name];
  for (DisplayEntry& display : displays) {
    if (named[display.name] < 2) continue;
    Text connector = FromUtf8(state.platform.displays.ConnectorName(display.display_id));
    connector = CleanDisplayName(std::move(connector));
    display.name += u" (" + (connector.empty() ? DisplayKey(display.display_id) : connector) + u")";
  }
}

CurrentMode ReadCurrentMode(ProgramState& state, DisplayId display) {
  CurrentMode current;
  if (ModeHandle mode = state.platform.displays.CopyDisplayMode(display)) {
    current.width = mode->Width();
    current.height = mode->Height();
    current.pixel_width = mode->PixelWidth();
    current.refresh_hz = mode->RefreshRate();
    current.kind = ClassifyScale(mode->Scale()).kind;
  }
  return current;
}

// A display meets the program without a remembered mode: its current mode becomes the first
// entry, labelled by its scale as the catalogue labels it, with pixel height 0 as files of
// earlier releases hold it (the pixel height is never compared).
void SeedRecentList(ProgramState& state, DisplayId display, const CurrentMode& current) {
  const auto list = state.modes.recent_mode_lists.find(DisplayKey(display));
  const bool has_entries = list != state.modes.recent_mode_lists.end() && !list->second.empty();
  if (has_entries || current.width < 1 || current.height < 1) return;
  RecordRecentMode(state, static_cast<std::int32_t>(display), current.width, current.height,
                   current.pixel_width, 0, Localized(state, ModeKindTextId(current.kind)),
                   SaveRecentModesFile::kLater, current.refresh_hz);
}

// Two modes of one display with the same title could not be told apart in the menu: those
// show their rates with two decimals ("@ 59.94 Hz", "@ 60.00 Hz"). Modes that still share a
// title (GNOME offers 960x540 HiDPI as 3840x2160 at scale 4 and as 1920x1080 at 2) also show
// their pixel size, "960x540 - HiDPI @ 60 Hz (3840x2160)", with the decimals only where they
// told some of the first title's modes apart.
void TitleModes(DisplayEntry& entry) {
  std::unordered_map<Text, int> modes_titled;
  for (DisplayModeEntry& mode : entry.modes) {
    mode.title = FormatModeTitle(mode.width, mode.height, mode.label, mode.refresh_hz);
    ++modes_titled[mode.title];
  }
  std::unordered_map<Text, int> modes_titled_with_decimals;
  std::vector<int> first_title_shared_by(entry.modes.size(), 1);
  for (std::size_t i = 0; i < entry.modes.size(); ++i) {
    DisplayModeEntry& mode = entry.modes[i];
    first_title_shared_by[i] = modes_titled[mode.title];
    if (first_title_shared_by[i] < 2) continue;
    mode.title = FormatModeTitle(mode.width, mode.height, mode.label, mode.refresh_hz, true);
    ++modes_titled_with_decimals[mode.title];
  }
  if (modes_titled_with_decimals.empty()) return;
  for (std::size_t i = 0; i < entry.modes.size(); ++i) {
    DisplayModeEntry& mode = entry.modes[i];
    if (first_title_shared_by[i] < 2) continue;
    const int alike = modes_titled_with_decimals[mode.title];
    if (alike < 2) continue;
    const bool decimals_told_apart = first_title_shared_by[i] != alike;
    mode.title =
        FormatModeTitle(mode.width, mode.height, mode.label, mode.refresh_hz, decimals_told_apart) +
        u" (" + IntToText(mode.pixel_width) + u"x" + IntToText(mode.pixel_height) + u")";
  }
}

// Of the modes within 0.1 Hz of the one running, only those nearest its rate stay current:
// twins such as 59.97 and 59.96 Hz carry titles of their own, and the menu checks the one the
// display runs. Modes listed twice with the very same rate are both current.
void KeepNearestCurrent(std::vector<DisplayModeEntry>& modes, double current_hz) {
  double nearest = std::numeric_limits<double>::infinity();
  for (const DisplayModeEntry& mode : modes) {
    if (mode.current) nearest = std::min(nearest, std::fabs(mode.refresh_hz - current_hz));
  }
  for (DisplayModeEntry& mode : modes) {
    if (mode.current && std::fabs(mode.refresh_hz - current_hz) > nearest) mode.current = false;
  }
}

void AppendModes(ProgramState& state, DisplayEntry& entry, const CurrentMode& current) {
  std::optional<ModeArray> modes = state.platform.displays.CopyAllDisplayModes(
      entry.display_id, state.modes.mode_list_options.get());
  if (!modes) return;
  const Text labels[] = {Localized(state, ModeKindTextId(ModeKind::kNative)),
                         Localized(state, ModeKindTextId(ModeKind::kHiDpi)),
                         Localized(state, ModeKindTextId(ModeKind::kScaled))};
  entry.modes.reserve(modes->size());
  for (ModeHandle& mode : *modes) {
    if (!mode) continue;
    DisplayModeEntry mode_entry;
    mode_entry.width = mode->Width();
    mode_entry.height = mode->Height();
    if (mode_entry.width < 1 || mode_entry.height < 1) continue;
    mode_entry.pixel_width = mode->PixelWidth();
    mode_entry.pixel_height = mode->PixelHeight();
    mode_entry.refresh_hz = mode->RefreshRate();
    const ModeClass mode_class = ClassifyScale(mode->Scale());
    mode_entry.item_id = state.menu.next_menu_item_id++;
    mode_entry.display_id = entry.display_id;
    mode_entry.mode = std::move(mode);
    mode_entry.label = labels[static_cast<int>(mode_class.kind)];
    mode_entry.hidpi = mode_class.hidpi;
    mode_entry.current = SameModeSize(mode_entry.width, mode_entry.height, mode_entry.pixel_width,
                                      mode_entry.refresh_hz, current.width, current.height,
                                      current.pixel_width, current.refresh_hz);
    entry.modes.push_back(std::move(mode_entry));
  }
  KeepNearestCurrent(entry.modes, current.refresh_hz);
}

// A rate no service reports (NaN) sorts as the lowest, so that the ordering stays strict.
double RateSortKey(double refresh_hz) {
  return std::isnan(refresh_hz) ? -std::numeric_limits<double>::infinity() : refresh_hz;
}

// Descending by HiDPI flag, then refresh rate, then height; entries equal in all three keep
// the service's order. One stable pass over the three keys orders exactly as three stable
// passes by height, then rate, then flag.
void SortModes(std::vector<DisplayModeEntry>& modes) {
  std::stable_sort(modes.begin(), modes.end(),
                   [](const DisplayModeEntry& a, const DisplayModeEntry& b) {
                     if (a.hidpi != b.hidpi) return a.hidpi > b.hidpi;
                     const double a_hz = RateSortKey(a.refresh_hz);
                     const double b_hz = RateSortKey(b.refresh_hz);
                     if (a_hz != b_hz) return a_hz > b_hz;
                     return a.height > b.height;
                   });
}

}  // namespace

bool IsInModeOfSize(DisplayServices& displays, DisplayId display, std::int64_t width,
                    std::int64_t height, std::int64_t pixel_width, double refresh_hz) {
  const ModeHandle current = displays.CopyDisplayMode(display);
  return current && std::ranges::any_of(kFacings, [&](Facing facing) {
           return SameModeSizeFacing(facing, current->Width(), current->Height(),
                                     current->PixelWidth(), current->PixelHeight(),
                                     current->RefreshRate(), width, height, pixel_width,
                                     refresh_hz);
         });
}

bool SameBackEndMode(std::int64_t a_width, std::int64_t a_height, std::int64_t a_pixel_width,
                     double a_hz, const DisplayMode& b) {
  return a_width == b.Width() && a_height == b.Height() && a_pixel_width == b.PixelWidth() &&
         a_hz == b.RefreshRate();
}

bool IsInMode(DisplayServices& displays, DisplayId display, const DisplayMode& mode) {
  const ModeHandle current = displays.CopyDisplayMode(display);
  return current && SameBackEndMode(current->Width(), current->Height(), current->PixelWidth(),
                                    current->RefreshRate(), mode);
}

std::vector<DisplayId> ActiveDisplays(ProgramState& state) {
  std::vector<DisplayId> ids;
  if (state.platform.displays.GetActiveDisplayList(kMaxDisplays, ids) != 0) return {};
  if (ids.size() > kMaxDisplays) ids.resize(kMaxDisplays);
  std::erase(ids, DisplayId{0});
  AdoptFormerRecentModes(state, ids);
  return ids;
}

std::vector<DisplayId> CatalogueDisplayIds(const ProgramState& state) {
  std::vector<DisplayId> ids;
  for (const DisplayEntry& display : state.menu.display_list) ids.push_back(display.display_id);
  return ids;
}

void BuildDisplayList(ProgramState& state) {
  ReleaseDisplayList(state);
  state.menu.next_menu_item_id = kFirstModeItemId;

  for (const DisplayId id : ActiveDisplays(state)) {
    DisplayEntry& entry = state.menu.display_list.emplace_back();
    entry.display_id = id;
    entry.name = DisplayName(state, id);
    entry.image = state.platform.displays.IsBuiltin(id) ? state.status.display_symbol_image.get()
                                                        : state.status.display2_symbol_image.get();
    const CurrentMode current = ReadCurrentMode(state, id);
    SeedRecentList(state, id, current);
    AppendModes(state, entry, current);
    SortModes(entry.modes);
    TitleModes(entry);
  }
  TellTwinsApart(state);
}

void ReleaseDisplayList(ProgramState& state) {
  for (DisplayEntry& display : state.menu.display_list) {
    for (DisplayModeEntry& mode : display.modes) mode.mode.reset();
    display.modes.clear();
  }
  state.menu.display_list.clear();
}

}  // namespace qozvar
