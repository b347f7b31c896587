// ShutDown: everything start-up made goes, in its fixed order; each step is skipped for what
// was never made.
#include "app/program.h"
#include "commands/keep_or_revert.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "display/status_menu.h"
#include "platform/display_event_pump.h"

namespace qozvar {

void ShutDown(ProgramState& state) {
  // A mode nobody kept does not outlive the program; a display system that answers later gets
  // most of the second a quit request may take.
  RevertBeforeQuitting(state);
  DisplayServices& displays = state.platform.displays;
  PumpDisplayEvents(
      displays.EventSource(), [&] { return !state.modes.change_pending || displays.IsBroken(); },
      std::chrono::steady_clock::now() + std::chrono::milliseconds(800));
  SaveRecentModes(state);

  if (state.current_sound) {
    state.current_sound->Stop();
    state.current_sound.reset();
  }
  if (state.modes.callback_registered) {
    state.platform.displays.RemoveReconfigurationCallback();
    state.modes.callback_registered = false;
  }

  ReleaseDisplayList(state);
  state.menu.recent_item_tables.clear();
  state.modes.recent_mode_lists.clear();
  state.text_map.clear();
  state.modes.mode_list_options.reset();

  // The item keeps its own reference to its image, so the icon can go before the item.
  state.status.status_icon_image.reset();
  MenuServices& menus = state.platform.menus;
  if (menus.HasMenu(kStatusMenuNumber)) menus.ReleaseMenu(kStatusMenuNumber);
  if (state.status.status_item) {
    if (state.status.system_status_bar != nullptr) {
      state.status.system_status_bar->RemoveStatusItem(*state.status.status_item);
    }
    state.status.status_item.reset();
  }
  state.status.fallback_status_image.reset();
  state.status.display_symbol_image.reset();
  state.status.display2_symbol_image.reset();

  EventServices& events = state.platform.events;
  if (events.HasHiddenWindow()) events.CloseHiddenWindow();
  state.platform.app.Cleanup();
}

}  // namespace qozvar
