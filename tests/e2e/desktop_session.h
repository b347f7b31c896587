// One private virtual desktop (scripts/virtual-desktop.sh) per test, and the program run on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qozvar::e2e {

using Environment = std::map<std::string, std::string>;

struct CommandResult {
  int exit_status = -1;  // -1 when the command did not exit normally
  std::string output;    // stdout and stderr together
};

// Runs a program (found on PATH) with exactly this environment and waits for it. One still
// running after `limit` is killed (exit status -1), and the output says so: a helper that hangs
// fails its test with its name rather than holding it until the test's timeout.
CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& environment,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// Bounded poll of observable state: true as soon as the condition holds, false when the time is
// up. Checks every 50 ms.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

std::string ReadFile(const std::filesystem::path& path);

// What the program runs with on a compositor's rig: the rig's environment, this process's PATH,
// and the sanitizers' options (a sanitized build's leak suppressions) as the test has them.
Environment ProgramEnvironment(const Environment& rig);

struct DesktopOptions {
  int outputs = 2;
  bool watcher = true;  // a StatusNotifierItem host: the tray icon registers over D-Bus
  bool trayer = false;  // an XEmbed tray
  // A real panel as the tray host instead (scripts/panel-rig.sh: "xfce" or "lxqt"), in its
  // "dark" or "light" look; outputs, watcher and trayer are then the rig's own.
  std::string panel = "";
  std::string look = "";
  // The script in scripts/ that starts `panel`.
  std::string panel_rig = "panel-rig.sh";
};

class VirtualDesktop {
 public:
  // Starts the desktop in a fresh temporary folder; throws std::runtime_error when it fails.
  explicit VirtualDesktop(const DesktopOptions& options = {});
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*, QT_QPA_PLATFORM, and a PATH whose first
  // folder (stand_in_bin()) holds the test's stand-in programs.
  const Environment& environment() const { return environment_; }
  std::filesystem::path config_home() const;
  std::filesystem::path stand_in_bin() const { return folder_ / "bin"; }

  // xrandr with the given arguments on this desktop; throws when it fails.
  std::string Xrandr(const std::vector<std::string>& arguments) const;

 private:
  std::filesystem::path folder_;
  std::string script_;  // the script that started the desktop and stops it
  Environment environment_;
};

class TrayProgram {
 public:
  // Starts the program on the desktop, its output going to a log file in the desktop's folder.
  TrayProgram(const std::string& executable, const VirtualDesktop& desktop);
  // The same on another kind of desktop (a Wayland compositor's): its folder and environment.
  TrayProgram(const std::string& executable, const std::filesystem::path& folder,
              const Environment& environment);
  // Any program with its arguments (argv[0] found on the environment's PATH), the same way.
  TrayProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
              const Environment& environment);
  // Kills a program that is still running.
  ~TrayProgram();
  TrayProgram(const TrayProgram&) = delete;
  TrayProgram& operator=(const TrayProgram&) = delete;

  pid_t pid() const { return pid_; }
  void Terminate() const;
  // The exit status once the program has ended within the limit; -1 for a death by signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(15));
  // How the program ended ("exit status 0", "killed by signal 11"), or nothing while it runs.
  std::optional<std::string> Ending();
  std::string Log() const;

 private:
  bool Reaped();

  pid_t pid_ = -1;
  bool ended_ = false;
  int wait_status_ = 0;
  std::filesystem::path log_;
};

}  // namespace qozvar::e2e
