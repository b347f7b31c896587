// The tray's side of the D-Bus interface (data/com.tamo.QozVar1.xml), on the session bus
// through QtDBus: the session's one name and the object whose calls app/command_bus_calls
// answers. It has a bus connection of its own, apart from the menu's and the status item's:
// the bus passes a connection's messages in order, so answers to one flooding caller would
// otherwise hold up every answer to the desktop's shell behind them.
#pragma once

#include <memory>

#include "core/program_state.h"

namespace qozvar {

class CommandBusCalls;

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
  ProgramState& state_;
  std::unique_ptr<CommandBusCalls> calls_;  // once connected
};

}  // namespace qozvar
