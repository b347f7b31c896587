// The command module of qoz-var (lib/qoz-var/commands.so): a command (list, set, restore) asks
// the running tray over D-Bus, or else does the work itself. It links no toolkit, so a command
// costs about what xrandr does; the tray's Qt is loaded only by the tray program.
//
// The one place that chooses a command's back ends: the display back end that
// ChooseDisplayBackend finds for this session, and the fakes in place of the menus and alerts
// a command does not show.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_bus_client.h"
#include "app/command_module.h"
#include "app/command_run.h"
#include "app/display_backend_choice.h"
#include "commands/command_line.h"
#include "commands/command_texts.h"
#include "commands/xdg_autostart_login_item.h"
#include "core/program_state.h"
#include "core/texts.h"
#include "display/recent_modes.h"
#include "platform/fake/fake_display_services.h"
#include "platform/fake/fake_login_item.h"
#include "platform/fake/fake_toolkit.h"
#include "services/files.h"
#include "services/preferred_languages.h"
#include "services/text.h"
#if QOZVAR_BACKEND_X11
#include "platform/x11/x11_selection_text.h"
#endif

namespace {

constexpr std::string_view kVersion = "qoz-var " QOZVAR_PROGRAM_VERSION "\n";

void Print(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// A program state for a command: the texts in the language the tray would choose, the
// recent-modes file, and the fakes in place of the menus and alerts a command does not show;
// their user defaults hold the locale's languages, as the tray's toolkit reads them.
struct CommandState {
  explicit CommandState(qozvar::DisplayServices& displays)
      : state(qozvar::Platform{displays, toolkit.menus, toolkit.events, toolkit.app, login_item}) {
    state.paths.recent_modes_file = qozvar::RecentModesFileIn(qozvar::UserConfigFolder());
    toolkit.app.user_defaults.preferred_languages = qozvar::PreferredLanguagesFromEnvironment();
    state.user_defaults = &toolkit.app.user_defaults;
    qozvar::LoadCommandTexts(state);
  }

  const qozvar::CommandTexts& texts() { return qozvar::CommandTextsOf(state); }

  qozvar::FakeToolkit toolkit;
  qozvar::FakeLoginItem login_item{toolkit.log};
  qozvar::ProgramState state;
};

// An error is one line, whatever it names: control characters in it are shown escaped.
void PrintError(std::string_view line) {
  Print(stderr, "qoz-var: " + qozvar::EscapeControls(line) + "\n");
}

int Report(const qozvar::CommandLine& line, const qozvar::CommandReply& reply) {
  if (reply.status != qozvar::CommandStatus::kDone) {
    PrintError(reply.text);
  } else if (line.kind == qozvar::CommandKind::kList) {
    Print(stdout, reply.text);
  }
  return static_cast<int>(reply.status);
}

// The session bus, which may be the one dbus-launch announces on the X display.
std::string SessionBus() {
#if QOZVAR_BACKEND_X11
  return qozvar::SessionBusAddress(qozvar::X11SelectionOwnerText);
#else
  return qozvar::SessionBusAddress(nullptr);
#endif
}

// The tray is asked first: while it runs, this process needs no display system of its own.
// `texts` is a command state without displays, in the command's language.
int RunCommand(const qozvar::CommandLine& line, CommandState& texts) {
  if (line.kind == qozvar::CommandKind::kSet) {
    if (auto wrong = qozvar::CheckSetOperands(texts.state, line.display, line.mode)) {
      return Report(line, *wrong);
    }
  }
  qozvar::SessionBusFacts bus_facts;
  if (std::optional<qozvar::CommandReply> reply =
          qozvar::AskRunningTray(line, SessionBus(), texts.texts(), &bus_facts)) {
    if (line.kind == qozvar::CommandKind::kList && !line.json &&
        reply->status == qozvar::CommandStatus::kDone) {
      reply->text = qozvar::ListingText(
          qozvar::ListingFromJson(texts.state, reply->text),
          qozvar::ToUtf8(qozvar::Localized(texts.state, qozvar::TextId::kMostRecentModes)));
    }
    return Report(line, *reply);
  }
  std::string why_no_backend;
  std::optional<qozvar::DisplayBackend> backend =
      qozvar::ChooseDisplayBackend(why_no_backend, bus_facts);
  if (!backend) return Report(line, {qozvar::CommandStatus::kNoDisplaySystem, why_no_backend});
  CommandState here(*backend->services);
  return Report(line, qozvar::RunCommandHere(here.state, line));
}

// The tray could not be started: why, in the command's language.
int ReportTrayNotStarted(char** argv, int exec_error, CommandState& texts) {
  const std::string tray =
      qozvar::FolderOf(qozvar::ExecutablePath(argv[0])) + qozvar::kTrayProgramPath;
  PrintError(
      texts.texts().Say(qozvar::CommandText::kCannotStartTray, {tray, std::strerror(exec_error)}));
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int QozVarCommandMain(int argc, char** argv,
                                                                        int tray_exec_error) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  qozvar::FakeDisplayServices no_displays;
  CommandState texts(no_displays);
  const qozvar::CommandLine line = qozvar::ParseCommandLine(arguments, texts.texts());
  switch (line.kind) {
    case qozvar::CommandKind::kHelp:
      Print(stdout, texts.texts().Say(qozvar::CommandText::kUsage));
      return 0;
    case qozvar::CommandKind::kVersion:
      Print(stdout, kVersion);
      return 0;
    case qozvar::CommandKind::kUsageError:
      PrintError(line.error);
      return static_cast<int>(qozvar::CommandStatus::kUsage);
    case qozvar::CommandKind::kTray:
      return ReportTrayNotStarted(argv, tray_exec_error, texts);
    default:
      return RunCommand(line, texts);
  }
}
