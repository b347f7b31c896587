// SaveRecentModes and LoadRecentModes: the recent lists in the recent-modes file, which
// RecentModesFileIn names.
//
// One group per display key:
//   [Recent_<display key>]
//   mode_<n> = width|height|pixel width|pixel height|label|refresh rate   (n = 1 .. count)
//   count = <number of entries>
// Sizes are decimal integers, the rate has two decimals; nothing is escaped.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "services/file_lock.h"
#include "services/files.h"
#include "services/prefs_file.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

inline constexpr std::u16string_view kGroupPrefix = u"Recent_";
inline constexpr std::int64_t kMaxLoadedModes = 4;
// A command holds the lock through a switch, which a display system may take seconds to
// answer; a save holds it for one write, and the tray's loop waits meanwhile.
inline constexpr std::chrono::milliseconds kCommandLockWait = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds kSaveLockWait = std::chrono::seconds(2);

// Nothing for no file: a save there fails, and no lock file may land in the working folder.
std::unique_ptr<FileLock> LockBeside(const std::string& recent_modes_file,
                                     std::chrono::milliseconds longest_wait) {
  if (recent_modes_file.empty()) return nullptr;
  return std::make_unique<FileLock>(recent_modes_file + ".lock", longest_wait);
}

// One level, as the config folder's parent is expected to be there.
void MakeFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (!folder.empty() && FileSizeOf(folder) != -2) MakeDirectory(folder);
}

// The tray has no one to answer, so the user hears it and the session's log says why; a
// command's caller reads save_error in its reply.
bool SaveFailed(ProgramState& state, int error) {
  state.modes.save_error = std::strerror(error);
  if (state.has_status_menu) {
    state.platform.app.Beep();
    std::fprintf(stderr, "qoz-var: the recent modes were not saved to %s: %s\n",
                 state.paths.recent_modes_file.c_str(), state.modes.save_error.c_str());
  }
  return false;
}

Text ModeValueKey(std::int64_t n) { return u"mode_" + IntToText(n); }

Text ModeValue(const RecentMode& mode) {
  Text value = IntToText(mode.width);
  value += u"|";
  value += IntToText(mode.height);
  value += u"|";
  value += IntToText(mode.pixel_width);
  value += u"|";
  value += IntToText(mode.pixel_height);
  value += u"|";
  value += mode.label;
  value += u"|";
  value += FloatToText(mode.refresh_hz, 2);
  return value;
}

// Fields of a value that are missing read as empty text and so as 0.
bool ParseModeValue(std::u16string_view value, RecentMode& mode) {
  mode.width = TextToInt(TextField(value, 1, u"|"));
  mode.height = TextToInt(TextField(value, 2, u"|"));
  mode.pixel_width = TextToInt(TextField(value, 3, u"|"));
  mode.pixel_height = TextToInt(TextField(value, 4, u"|"));
  mode.label = TextField(value, 5, u"|");
  mode.refresh_hz = TextToFloat(TextField(value, 6, u"|"));
  mode.key = MakeModeKey(mode.width, mode.height, mode.pixel_width, mode.pixel_height, mode.label,
                         mode.refresh_hz);
  return mode.width >= 1 && mode.height >= 1;
}

}  // namespace

std::string RecentModesFileIn(const std::string& config_home) {
  return config_home + "com.tamo.QozVar.prefs";
}

void LockRecentModesFile(ProgramState& state) {
  MakeFolderOf(state.paths.recent_modes_file);
  state.modes.recent_modes_lock = LockBeside(state.paths.recent_modes_file, kCommandLockWait);
}

void UnlockRecentModesFile(ProgramState& state) { state.modes.recent_modes_lock.reset(); }

// The previous file is not removed first: PrefsFile replaces it only once the new content is
// complete, so a failed save keeps the modes saved last.
bool SaveRecentModes(ProgramState& state) {
  const std::string& path = state.paths.recent_modes_file;
  MakeFolderOf(path);
  const std::unique_ptr<FileLock> lock =
      state.modes.recent_modes_lock ? nullptr : LockBeside(path, kSaveLockWait);

  PrefsFile prefs;
  if (!prefs.PrefsCreate(path)) return SaveFailed(state, errno);
  for (const auto& [display_key, list] : state.modes.recent_mode_lists) {
    prefs.PrefsSelectGroup(Text(kGroupPrefix) + display_key);
    std::int64_t n = 0;
    for (const RecentMode& mode : list) prefs.PrefsWriteText(ModeValueKey(++n), ModeValue(mode));
    prefs.PrefsWriteInteger(u"count", n);
  }
  if (!prefs.PrefsClose()) return SaveFailed(state, errno);
  state.modes.save_error.clear();
  return true;
}

void LoadRecentModes(ProgramState& state) {
  state.modes.recent_mode_lists.clear();
  const std::string& path = state.paths.recent_modes_file;
  if (FileSizeOf(path) < 1) return;

  PrefsFile prefs;
  if (!prefs.PrefsOpen(path)) return;
  prefs.PrefsBeginGroupScan();
  while (prefs.PrefsNextGroup()) {
    const Text name = prefs.PrefsGroupName();
    if (TextLeft(name, TextLength(kGroupPrefix)) != kGroupPrefix) continue;
    const std::int64_t count = prefs.PrefsReadInteger(u"count", 0);
    if (count < 1) continue;
    // A later group of the same name replaces an earlier one.
    std::list<RecentMode>& list =
        state.modes.recent_mode_lists[TextMid(name, TextLength(kGroupPrefix) + 1)];
    list.clear();
    for (std::int64_t k = 1; k <= std::min(count, kMaxLoadedModes); ++k) {
      const Text value = prefs.PrefsReadText(ModeValueKey(k), u"");
      if (value.empty()) continue;
      RecentMode mode;
      if (ParseModeValue(value, mode)) list.push_back(std::move(mode));
    }
  }
  prefs.PrefsClose();
}

}  // namespace qozvar
