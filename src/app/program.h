// The program's spine: start-up in its fixed order, the event loop, the shutdown sequence.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program_state.h"

namespace qozvar {

// Runs start-up, the loop until Quit (id 4), the system's quit request (id -4) or the end of
// the display system, and the shutdown. Returns the exit status, which is 0 in every case; also
// when another copy runs, which ends the run before the first file or icon (state.claim_instance).
int RunProgram(ProgramState& state);

// The recent modes from their file, and the options every mode list is made with; the tray's
// start-up and a command run here both begin with them.
void LoadModeSettings(ProgramState& state);
// False when claim_instance said another copy runs; nothing is made then.
bool StartUp(ProgramState& state);
void RunEventLoop(ProgramState& state);  // returns when the loop is left
void ShutDown(ProgramState& state);
// The reconfiguration callback: posts DisplaysChangedEvent unless the begin bit is set.
void OnDisplayReconfigured(ProgramState& state, DisplayId display, std::uint32_t flags);
// A command asked for from outside (D-Bus) runs in the loop in its turn, like a menu choice.
inline constexpr int kCommandRequestEvent = 75037;
void QueueCommand(ProgramState& state, std::function<void()> command);
void RunQueuedCommand(ProgramState& state);  // the oldest queued command; none: nothing
// The display system is gone for good (NoticeDisplaySystemGone): the loop ends as after Quit.
inline constexpr int kDisplaySystemGoneEvent = 75038;
// One MenuEvent; false when it leaves the loop.
bool DispatchMenuEvent(ProgramState& state, MenuItemId id);

}  // namespace qozvar
