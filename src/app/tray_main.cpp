// qoz-var: the display resolution switcher in the desktop's status area, and its commands.
//
// This is the one place that chooses the back ends. On Linux there is one of each, tried in
// this order and no other: the displays through X11 RandR, and the Qt tray on Qt's xcb
// platform, so that the toolkit talks to the same X server as RandR (a QT_QPA_PLATFORM the
// user sets still wins). A command (list, set, restore) asks the running tray over D-Bus, or
// else does the work itself with the same display back end and no toolkit of its own (the
// fakes stand in for the menus it does not show).
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_bus_client.h"
#include "app/command_bus_service.h"
#include "app/command_run.h"
#include "app/program.h"
#include "app/program_state.h"
#include "app/texts.h"
#include "commands/command_line.h"
#include "commands/xdg_autostart_login_item.h"
#include "display/recent_modes.h"
#include "platform/fake/fake_login_item.h"
#include "platform/fake/fake_toolkit.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/x11/x11_display_services.h"
#include "services/files.h"

namespace {

constexpr std::string_view kVersion = "qoz-var " QOZVAR_PROGRAM_VERSION "\n";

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

std::string ConfigHome() {
  return qozvar::XdgConfigHomeFolder(EnvironmentValue("XDG_CONFIG_HOME"), qozvar::HomeDirectory());
}

void Print(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int RunCommand(int argc, char** argv, const qozvar::CommandLine& line) {
  QCoreApplication::setOrganizationName(QStringLiteral("com.tamo"));
  QCoreApplication::setApplicationName(QStringLiteral("Qoz-Var"));
  QCoreApplication application(argc, argv);
  qozvar::X11DisplayServices displays;
  qozvar::FakeToolkit no_toolkit;
  qozvar::FakeLoginItem no_login_item(no_toolkit.log);
  qozvar::ProgramState state(qozvar::Platform{displays, no_toolkit.menus, no_toolkit.events,
                                              no_toolkit.app, no_login_item});
  qozvar::QtUserDefaults user_defaults;
  state.user_defaults = &user_defaults;
  state.paths.recent_modes_file = ConfigHome() + "com.tamo.QozVar.prefs";
  qozvar::LoadCommandTexts(state);

  qozvar::CommandReply reply;
  if (std::optional<qozvar::CommandReply> answer = qozvar::AskRunningTray(line)) {
    reply = std::move(*answer);
    if (line.kind == qozvar::CommandKind::kList && !line.json) {
      reply.text = qozvar::ListingText(qozvar::ListingFromJson(state, reply.text),
                                       qozvar::ToUtf8(qozvar::Localized(state, u"5")));
    }
  } else if (displays.ConnectionFd() < 0) {
    reply = {qozvar::CommandStatus::kNoDisplaySystem,
             "no display system to drive: cannot open the X display"};
  } else {
    reply = qozvar::RunCommandHere(state, line);
  }
  if (reply.status != qozvar::CommandStatus::kDone) {
    Print(stderr, "qoz-var: " + reply.text + "\n");
  } else if (line.kind == qozvar::CommandKind::kList) {
    Print(stdout, reply.text);
  }
  return static_cast<int>(reply.status);
}

int RunTray(int argc, char** argv) {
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
  const std::string config_home = ConfigHome();
  paths.recent_modes_file = config_home + "com.tamo.QozVar.prefs";
  qozvar::XdgAutostartLoginItem login_item(config_home);

  qozvar::ProgramState state(qozvar::Platform{displays, toolkit, toolkit, toolkit, login_item});
  state.argv0 = argv[0];
  state.paths = paths;
  qozvar::CommandBusService command_bus(state);
  state.claim_instance = [&command_bus] {
    if (command_bus.Claim()) return true;
    std::fputs("qoz-var is already running\n", stdout);
    return false;
  };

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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const qozvar::CommandLine line = qozvar::ParseCommandLine(arguments);
  switch (line.kind) {
    case qozvar::CommandKind::kHelp:
      Print(stdout, qozvar::UsageText());
      return 0;
    case qozvar::CommandKind::kVersion:
      Print(stdout, kVersion);
      return 0;
    case qozvar::CommandKind::kUsageError:
      Print(stderr, "qoz-var: " + line.error + "\n");
      return static_cast<int>(qozvar::CommandStatus::kUsage);
    case qozvar::CommandKind::kTray:
      return RunTray(argc, argv);
    default:
      return RunCommand(argc, argv, line);
  }
}
