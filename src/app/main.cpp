// qoz-var: the display resolution switcher in the desktop's status area.
//
// This is the one place that chooses the back ends. On Linux there is one of each, tried in
// this order and no other: the displays through X11 RandR, and the Qt tray on Qt's xcb
// platform, so that the toolkit talks to the same X server as RandR (a QT_QPA_PLATFORM the
// user sets still wins).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/program.h"
#include "app/program_state.h"
#include "commands/xdg_autostart_login_item.h"
#include "display/recent_modes.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/x11/x11_display_services.h"
#include "services/files.h"

namespace {

constexpr std::string_view kUsage = "usage: qoz-var [--help | --version]\n";
constexpr std::string_view kVersion = "qoz-var " QOZVAR_PROGRAM_VERSION "\n";

// The only arguments the program reads; everything else is ignored.
std::string_view AnswerToArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return kUsage;
    if (argument == "--version") return kVersion;
  }
  return {};
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The process may end while the program is inside its event loop: Qt's xcb platform calls
// exit(1) from the loop, nothing saved, as soon as it finds its own connection to the X server
// broken, and the loop cannot be left before then. The program keeps its promise of Quit: the
// recent modes saved and exit status 0. Both connections go with the server; the displays'
// connection is looked at first in every turn of the loop (before it sleeps, and its socket
// ahead of Qt's events once it wakes), and an exit handler catches the rare turn in which Qt
// hears of the loss first. Start-up has loaded the recent modes before the loop first turns;
// empty lists are not saved, as the shutdown has then saved and cleared them.
void SaveBeforeTheEnd(qozvar::ProgramState& state) {
  std::fputs("qoz-var: the connection to the X server broke\n", stderr);
  if (!state.recent_mode_lists.empty()) qozvar::SaveRecentModes(state);
}

struct RunningProgram {
  qozvar::X11DisplayServices& displays;
  qozvar::ProgramState& state;
};

// Exit status 0 is main's own return, after the program has gone; any other comes from inside
// the loop, where it still lives.
void EndAfterTheToolkitLostTheServer(int status, void* running_program) {
  if (status == 0) return;
  auto& running = *static_cast<RunningProgram*>(running_program);
  if (running.displays.CheckConnection()) return;
  SaveBeforeTheEnd(running.state);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string_view answer = AnswerToArguments(argc, argv); !answer.empty()) {
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    return 0;
  }

  qozvar::X11DisplayServices displays;
  if (displays.ConnectionFd() < 0) {
    // Without an X server there is neither a tray nor a display to switch.
    std::fputs("qoz-var: cannot open the X display\n", stderr);
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", /*overwrite=*/0);

  const std::string executable_folder = qozvar::FolderOf(qozvar::ExecutablePath(argv[0]));
  qozvar::ProgramPaths paths;
  paths.icon_relative_path = "../share/qoz-var/qoz.png";
  paths.sound_relative_path = "../share/qoz-var/qoz.wav";

  qozvar::QtToolkit toolkit(argc, argv, executable_folder + "../share/qoz-var/",
                            executable_folder + "../lib/qoz-var/");
  // Installed, the status icon is also in the icon theme, where the panel can recolour it.
  toolkit.NameThemeIcon(executable_folder + paths.icon_relative_path, "qoz-var-symbolic");
  const std::string config_home =
      qozvar::XdgConfigHomeFolder(EnvironmentValue("XDG_CONFIG_HOME"), qozvar::HomeDirectory());
  paths.recent_modes_file = config_home + "com.tamo.QozVar.prefs";
  // In the same folder as the recent modes, where Qt's own choice may differ (a relative or
  // unset HOME or XDG_CONFIG_HOME); the place and form Qt would give them otherwise.
  toolkit.UseSettingsFile(config_home + "com.tamo/Qoz-Var.conf");
  qozvar::XdgAutostartLoginItem login_item(config_home);

  qozvar::ProgramState state(qozvar::Platform{displays, toolkit, toolkit, toolkit, login_item});
  state.argv0 = argv[0];
  state.paths = paths;

  RunningProgram running{displays, state};
  on_exit(&EndAfterTheToolkitLostTheServer, &running);
  const auto take_display_events = [&displays, &state] {
    displays.ProcessPendingEvents();
    if (!displays.IsBroken()) return;
    SaveBeforeTheEnd(state);
    std::exit(0);
  };
  toolkit.WatchFileDescriptor(displays.ConnectionFd(), take_display_events);
  // Xlib may have read display events into its queue while answering a request; they are
  // taken before the loop sleeps, or they would wait for the next wake-up. A connection that
  // broke during a request is found here too.
  toolkit.OnAboutToBlock(take_display_events);
  return qozvar::RunProgram(state);
}
