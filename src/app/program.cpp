#include "app/program.h"

namespace qozvar {

int RunProgram(ProgramState& state) {
  if (!StartUp(state)) return 0;
  RunEventLoop(state);
  ShutDown(state);
  // Nothing that happens in a run is reported through the exit status.
  return 0;
}

}  // namespace qozvar
