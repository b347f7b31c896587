// The per-display lists of recently chosen modes and their file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program_state.h"

namespace qozvar {

// The recent-modes file in config_home, the folder UserConfigFolder gives.
std::string RecentModesFileIn(const std::string& config_home);

// Whether RecordRecentMode writes the recent-modes file: kNow for a choice, kLater for an entry
// seeded from a display's current mode, which the next choice or the shutdown saves.
enum class SaveRecentModesFile { kLater, kNow };

void RecordRecentMode(ProgramState& state, std::int32_t display, std::int64_t width,
                      std::int64_t height, std::int64_t pixel_width, std::int64_t pixel_height,
                      const Text& label, SaveRecentModesFile save, double refresh_hz);
// False when the file could not be written: state.modes.save_error then says why, and the
// tray (a state with a status menu) has beeped and written that line on standard error.
bool SaveRecentModes(ProgramState& state);
// Each display without recent modes of its own takes those kept under the id that releases
// before this one gave it (DisplayServices::FormerId), which go from there; saves when any moved.
void AdoptFormerRecentModes(ProgramState& state, const std::vector<DisplayId>& displays);
void LoadRecentModes(ProgramState& state);

// Processes take turns with the recent-modes file through a lock file beside it. Every save
// takes the lock unless the state holds it already; a command that switches holds it from its
// load to its save, so that a command running beside it cannot save over its choice. A lock
// that does not come within its wait (30 s for a command, 2 s for a save) is gone without.
void LockRecentModesFile(ProgramState& state);
void UnlockRecentModesFile(ProgramState& state);

}  // namespace qozvar
