// StartUp: every step in its fixed order; no events are handled until it is done.
#include "app/program.h"
#include "app/status_item.h"
#include "app/texts.h"
#include "commands/login_item.h"
#include "commands/start_at_login.h"
#include "display/recent_modes.h"
#include "display/restore_last_modes.h"
#include "display/status_menu.h"
#include "services/files.h"

namespace qozvar {
namespace {

// The references and flags start cleared, and the tables empty, whatever a caller left in
// the state.
void ClearProgramState(ProgramState& state) {
  state.system_status_bar = nullptr;
  state.status_item.reset();
  state.fallback_status_image.reset();
  state.mode_list_options.reset();
  state.callback_registered = false;
  state.change_pending = false;
  state.start_at_login_enabled = 0;
  state.current_sound.reset();
  state.display_symbol_image.reset();
  state.display2_symbol_image.reset();
  state.next_menu_item_id = kFirstModeItemId;

  state.display_list.clear();
  state.recent_mode_lists.clear();
  state.text_map.clear();
  state.recent_item_tables = RecentItemTables();
}

void RegisterReconfigurationCallback(ProgramState& state) {
  const int result = state.platform.displays.RegisterReconfigurationCallback(
      [&state](DisplayId display, std::uint32_t flags) {
        OnDisplayReconfigured(state, display, flags);
      });
  state.callback_registered = result == 0;
}

}  // namespace

void StartUp(ProgramState& state) {
  ApplicationServices& app = state.platform.app;
  app.Startup();
  // The recent-modes file's path is in state.paths, set by main for its platform.
  ClearProgramState(state);

  state.user_defaults = app.StandardUserDefaults();
  app.SetAccessoryActivationPolicy();

  LoadLanguageTable(state, LanguageTableFor(ChooseLanguage(state)));
  state.platform.events.OpenHiddenWindow();
  // A save that a crash cut short leaves its temporary beside the file it was replacing.
  RemoveStaleTemporaries(state.paths.recent_modes_file);
  RemoveStaleTemporaries(state.platform.login_item.FilePath());
  LoadRecentModes(state);
  state.mode_list_options = std::make_unique<ModeListOptions>(
      ModeListOptions{.show_duplicate_low_resolution_modes = true});
  RestoreLastModes(state);

  // Without a status item the menu is built all the same.
  CreateStatusItem(state);
  BuildStatusMenu(state);

  RegisterReconfigurationCallback(state);
  LoadStartAtLoginState(state);
}

}  // namespace qozvar
