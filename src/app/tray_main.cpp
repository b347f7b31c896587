// qoz-var-tray: the display resolution switcher in the desktop's status area, which qoz-var
// becomes when it is given no command.
//
// This is the one place that chooses and wires the tray's back ends, in this order: the display
// back end (ChooseDisplayBackend, which also names the Qt platform the tray must use beside it),
// then the Qt toolkit, then the XDG autostart login item; then the display back end's events
// go into the toolkit's loop (its descriptor, its drain before the loop sleeps, and the end
// of the run when its display system is gone).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_bus_service.h"
#include "app/display_backend_choice.h"
#include "app/program.h"
#include "commands/xdg_autostart_login_item.h"
#include "core/program_state.h"
#include "display/recent_modes.h"
#include "platform/qt/qt_platform_check.h"
#include "platform/qt/qt_toolkit.h"
#include "services/files.h"

namespace {

// The process may end while the program is inside its event loop: Qt's platform calls exit(1)
// from the loop, nothing saved, as soon as it finds its own connection to the display server
// broken (Qt's xcb platform does), and the loop cannot be left before then. The program keeps
// its promise of Quit: the recent modes saved and exit status 0. Both connections go with the
// server; the display back end's events are taken first in every turn of the loop (before it
// sleeps, and its descriptor ahead of Qt's events once it wakes), and an exit handler catches
// the rare turn in which Qt hears of the loss first. Start-up has loaded the recent modes
// before the loop first turns; empty lists are not saved, as the shutdown has then saved and
// cleared them.
void SaveBeforeTheEnd(qozvar::ProgramState& state) {
  std::fputs("qoz-var: the display system went away\n", stderr);
  if (!state.modes.recent_mode_lists.empty()) qozvar::SaveRecentModes(state);
}

struct RunningProgram {
  qozvar::DisplayServices& displays;
  qozvar::DisplayEventSource events;
  qozvar::ProgramState& state;
};

// Qt may hear of the loss a moment before the back end's own connection to the same server
// does, so the back end's descriptor is given a second to bring the news.
bool DisplaySystemWentAway(RunningProgram& running) {
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline = steady_clock::now() + std::chrono::seconds(1);
  while (!running.displays.IsBroken()) {
    if (running.events.fd >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
      pollfd watched{running.events.fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
    }
    if (running.events.on_readable) running.events.on_readable();
    if (running.events.fd < 0) break;
  }
  return running.displays.IsBroken();
}

// Exit status 0 is main's own return, after the program has gone; any other comes from inside
// the loop, where it still lives.
void EndAfterTheToolkitLostTheServer(int status, void* running_program) {
  if (status == 0) return;
  auto& running = *static_cast<RunningProgram*>(running_program);
  if (!DisplaySystemWentAway(running)) return;
  SaveBeforeTheEnd(running.state);
  std::fflush(nullptr);
  _exit(0);
}

// The back end's events go into the toolkit's loop; once its display system is gone for good
// the run ends as after Quit.
void WireDisplayEvents(qozvar::QtToolkit& toolkit, RunningProgram& running) {
  const auto after = [&running] {
    if (!running.displays.IsBroken()) return;
    SaveBeforeTheEnd(running.state);
    std::exit(0);
  };
  if (running.events.fd >= 0 && running.events.on_readable) {
    toolkit.WatchFileDescriptor(running.events.fd, [&running, after] {
      running.events.on_readable();
      after();
    });
  }
  toolkit.OnAboutToBlock([&running, after] {
    if (running.events.before_sleep) running.events.before_sleep();
    after();
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string why_no_backend;
  std::optional<qozvar::DisplayBackend> backend = qozvar::ChooseDisplayBackend(why_no_backend);
  if (!backend) {
    // Without a display system there is neither a tray nor a display to switch.
    std::fprintf(stderr, "qoz-var: %s\n", why_no_backend.c_str());
    return 1;
  }
  if (!backend->qt_platform.empty()) {
    setenv("QT_QPA_PLATFORM", backend->qt_platform.c_str(), /*overwrite=*/0);
  }
  // Qt would abort inside its start-up; the user learns why instead.
  if (const std::string why = qozvar::WhyQtPlatformCannotStart(); !why.empty()) {
    std::fprintf(stderr, "qoz-var: %s\n", why.c_str());
    return 1;
  }
  qozvar::DisplayServices& displays = *backend->services;

  const std::string executable_folder = qozvar::FolderOf(qozvar::ExecutablePath(argv[0]));
  qozvar::ProgramPaths paths;
  paths.argv0 = argv[0];
  paths.icon_relative_path = "../share/qoz-var/qoz.png";
  paths.sound_relative_path = "../share/qoz-var/qoz.wav";

  qozvar::QtToolkit toolkit(argc, argv, executable_folder + "../share/qoz-var/",
                            executable_folder + "../lib/qoz-var/");
  // Installed, the status icon is also in the icon theme, where the panel can recolour it.
  toolkit.NameThemeIcon(executable_folder + paths.icon_relative_path, "qoz-var-symbolic");
  const std::string config_home = qozvar::UserConfigFolder();
  paths.recent_modes_file = qozvar::RecentModesFileIn(config_home);
  // In the same folder as the recent modes, where Qt's own choice may differ (a relative or
  // unset HOME or XDG_CONFIG_HOME); the place and form Qt would give them otherwise.
  toolkit.UseSettingsFile(config_home + "com.tamo/Qoz-Var.conf");
  qozvar::XdgAutostartLoginItem login_item(config_home);

  qozvar::ProgramState state(qozvar::Platform{displays, toolkit, toolkit, toolkit, login_item});
  state.paths = paths;
  // One tray per session: a second one ends before any file or icon.
  qozvar::CommandBusService command_bus(state);
  state.claim_instance = [&command_bus] {
    if (command_bus.Claim()) return true;
    std::fputs("qoz-var is already running\n", stdout);
    return false;
  };

  RunningProgram running{displays, displays.EventSource(), state};
  on_exit(&EndAfterTheToolkitLostTheServer, &running);
  WireDisplayEvents(toolkit, running);
  return qozvar::RunProgram(state);
}
