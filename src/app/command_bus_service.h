// The tray's side of the D-Bus interface, on the session bus through QtDBus:
//   List() -> s                       the listing as `qoz-var list --json` prints it
//   SetMode(s display, s mode) -> (i status, s message)
//   SetModeAndAsk(s display, s mode) -> (i status, s message)   SetMode, then a new mode asked
//                                      about in the keep-or-revert dialog; answered after it
//   Restore() -> (i status, s message)
// status is the command's exit status; message is empty when it is 0. Each call is queued for
// the program's loop and answered when it has run there.
#pragma once

#include <memory>

#include "core/program_state.h"

namespace qozvar {

class CommandBusService {
 public:
  explicit CommandBusService(ProgramState& state);
  ~CommandBusService();
  CommandBusService(const CommandBusService&) = delete;
  CommandBusService& operator=(const CommandBusService&) = delete;

  // Takes the session's name and serves the object. False when another process owns the
  // name (a qoz-var already runs); true also without a session bus, where there is nothing to
  // guard. Needs the Qt application.
  bool Claim();

 private:
  class Object;
  std::unique_ptr<Object> object_;
  bool registered_ = false;
};

}  // namespace qozvar
