// StartUp: every step in its fixed order; no events are handled until it is done.
#include "app/program.h"
#include "app/status_item.h"
#include "commands/start_at_login.h"
#include "core/texts.h"
#include "display/recent_modes.h"
#include "display/restore_last_modes.h"
#include "display/returning_displays.h"
#include "display/status_menu.h"
#include "platform/login_item.h"
#include "services/files.h"

namespace qozvar {
namespace {

void RegisterReconfigurationCallback(ProgramState& state) {
  const int result = state.platform.displays.RegisterReconfigurationCallback(
      [&state](DisplayId display, std::uint32_t flags) {
        OnDisplayReconfigured(state, display, flags);
      });
  state.modes.callback_registered = result == 0;
}

}  // namespace

void LoadModeSettings(ProgramState& state) {
  LoadRecentModes(state);
  state.modes.mode_list_options = std::make_unique<ModeListOptions>(
      ModeListOptions{.show_duplicate_low_resolution_modes = true});
}

bool StartUp(ProgramState& state) {
  ApplicationServices& app = state.platform.app;
  app.Startup();
  if (state.claim_instance && !state.claim_instance()) return false;
  // The recent-modes file's path is in state.paths, set by main for its platform. Everything
  // else starts cleared, whatever a caller left in the state.
  state.ClearRun();

  state.user_defaults = app.StandardUserDefaults();
  app.SetAccessoryActivationPolicy();

  LoadLanguageTable(state, LanguageTableFor(ChooseLanguage(state)));
  state.platform.events.OpenHiddenWindow();
  // A save that a crash cut short leaves its temporary beside the file it was replacing.
  RemoveStaleTemporaries(state.paths.recent_modes_file);
  RemoveStaleTemporaries(state.platform.login_item.FilePath());
  LoadModeSettings(state);
  RestoreLastModes(state);

  // Without a status item the menu is built all the same.
  CreateStatusItem(state);
  BuildStatusMenu(state);
  NoteKnownDisplays(state);

  RegisterReconfigurationCallback(state);
  LoadStartAtLoginState(state);
  return true;
}

}  // namespace qozvar
