// bin/qoz-var is a small entry: without a command it execs the tray before anything a command
// needs is loaded (libdbus, the X11 and Wayland libraries); with one it opens the command
// module, lib/qoz-var/commands.so beside it, and runs the command line there.
#pragma once

namespace qozvar {

// The module's entry. `tray_exec_error` is the errno of the tray's exec that failed, 0 when
// no exec was tried; with no command the module then reports why the tray cannot start.
using CommandModuleMain = int (*)(int argc, char** argv, int tray_exec_error);
inline constexpr char kCommandModuleMainName[] = "QozVarCommandMain";

// Both from the folder of bin/qoz-var, the same in the build tree and once installed.
inline constexpr char kCommandModulePath[] = "../lib/qoz-var/commands.so";
inline constexpr char kTrayProgramPath[] = "../libexec/qoz-var-tray";

}  // namespace qozvar
