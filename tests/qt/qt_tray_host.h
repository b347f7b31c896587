// A private session bus with a StatusNotifierItem watcher on it, so that Qt's tray icon registers
// over D-Bus as it does on a desktop with a shell that hosts tray items.
#pragma once

#include <sys/types.h>

#include <string>

namespace qozvar::testing {

class TrayHost {
 public:
  // Starts the bus (its socket in `folder`) and the watcher program; on success
  // DBUS_SESSION_BUS_ADDRESS names the bus. Both end with the test program, even when it crashes.
  TrayHost(const std::string& folder, const std::string& watcher_program);
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // True once the watcher owns its name, within a few seconds. Needs the QApplication.
  bool WaitForWatcher() const;
  // Ends the watcher, as a panel that quits does, once its name has left the bus; and starts a
  // new one (a panel that restarts or starts after the program).
  void StopWatcher();
  void StartWatcher();

 private:
  bool WaitForWatcherName(bool owned) const;

  std::string watcher_program_;
  pid_t bus_ = -1;
  pid_t watcher_ = -1;
};

}  // namespace qozvar::testing
