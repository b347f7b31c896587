// The program's spine: start-up in its fixed order, the event loop, the shutdown sequence.
#pragma once

#include <cstdint>

#include "core/program_state.h"

namespace qozvar {

// Runs start-up, the loop until Quit (id 4) or the system's quit request (id -4), and the
// shutdown. Returns the exit status, which is 0 in every case.
int RunProgram(ProgramState& state);

void StartUp(ProgramState& state);
void RunEventLoop(ProgramState& state);  // returns when the loop is left
void ShutDown(ProgramState& state);
// The reconfiguration callback: posts DisplaysChangedEvent unless the begin bit is set.
void OnDisplayReconfigured(ProgramState& state, DisplayId display, std::uint32_t flags);
// One MenuEvent; false when it leaves the loop.
bool DispatchMenuEvent(ProgramState& state, MenuItemId id);

}  // namespace qozvar
