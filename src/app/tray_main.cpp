// qoz-var-tray: the display resolution switcher in the desktop's status area, which qoz-var
// becomes when it is given no command.
//
// This is the one place that chooses and wires the tray's back ends, in this order: the display
// back end (ChooseDisplayBackend, which also names the Qt platform the tray must use beside it),
// then the Qt toolkit, then the XDG autostart login item; then the display back end's events
// go into the toolkit's loop (its descriptor, its drain before the loop sleeps, and the end
// of the run when its display system is gone), and the guard against Qt's own end of the
// process gives the program its last word.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_bus_service.h"
#include "app/display_backend_choice.h"
#include "app/display_system_end.h"
#include "app/program.h"
#include "commands/xdg_autostart_login_item.h"
#include "core/program_state.h"
#include "display/recent_modes.h"
#include "platform/qt/qt_exit_guard.h"
#include "platform/qt/qt_platform_check.h"
#include "platform/qt/qt_toolkit.h"
#include "services/files.h"

namespace {

// The back end's events go into the toolkit's loop: its descriptor, and its queue before the
// loop sleeps. Once its display system is gone, the loop is asked to end, and the descriptor,
// readable for ever from then on, is watched no more.
void WireDisplayEvents(qozvar::QtToolkit& toolkit, qozvar::ProgramState& state,
                       const qozvar::DisplayEventSource& events) {
  const auto after = [&toolkit, &state, fd = events.fd] {
    if (qozvar::NoticeDisplaySystemGone(state)) toolkit.StopWatching(fd);
  };
  if (events.fd >= 0 && events.on_readable) {
    toolkit.WatchFileDescriptor(events.fd, [&events, after] {
      events.on_readable();
      after();
    });
  }
  toolkit.OnAboutToBlock([&events, after] {
    if (events.before_sleep) events.before_sleep();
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

  const qozvar::DisplayEventSource events = displays.EventSource();
  WireDisplayEvents(toolkit, state, events);
  qozvar::QtExitGuard exit_guard(
      [&state, &events] { return qozvar::LastWordBeforeTheToolkitEnds(state, events); },
      [&state] { return state.display_system_gone; });
  return qozvar::RunProgram(state);
}
