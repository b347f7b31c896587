// The running tray's D-Bus interface: one instance per session, and the commands of the
// command line served to other processes.
#pragma once

namespace qozvar {

inline constexpr const char* kCommandBusService = "com.tamo.QozVar";
inline constexpr const char* kCommandBusPath = "/com/tamo/QozVar";
inline constexpr const char* kCommandBusInterface = "com.tamo.QozVar1";

}  // namespace qozvar
