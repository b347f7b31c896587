// The per-display lists of recently chosen modes and their file.
#pragma once

#include <cstdint>

#include "core/program_state.h"

namespace qozvar {

void RecordRecentMode(ProgramState& state, std::int32_t display, std::int64_t width,
                      std::int64_t height, std::int64_t pixel_width, std::int64_t pixel_height,
                      const Text& label, int save, double refresh_hz);
void SaveRecentModes(ProgramState& state);
void LoadRecentModes(ProgramState& state);

}  // namespace qozvar
