// ShutDown: everything start-up made goes, in its fixed order; each step is skipped for what
// was never made.
#include "app/program.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "display/status_menu.h"

namespace qozvar {

void ShutDown(ProgramState& state) {
  SaveRecentModes(state);

  if (state.current_sound) {
    state.current_sound->Stop();
    state.current_sound.reset();
  }
  if (state.callback_registered) {
    state.platform.displays.RemoveReconfigurationCallback();
    state.callback_registered = false;
  }

  ReleaseDisplayList(state);
  state.recent_item_tables.Clear();
  state.recent_mode_lists.clear();
  state.text_map.clear();
  state.mode_list_options.reset();

  // The item keeps its own reference to its image, so the icon can go before the item.
  state.status_icon_image.reset();
  MenuServices& menus = state.platform.menus;
  if (menus.HasMenu(kStatusMenuNumber)) menus.ReleaseMenu(kStatusMenuNumber);
  if (state.status_item) {
    if (state.system_status_bar != nullptr) {
      state.system_status_bar->RemoveStatusItem(*state.status_item);
    }
    state.status_item.reset();
  }
  state.fallback_status_image.reset();
  state.display_symbol_image.reset();
  state.display2_symbol_image.reset();

  EventServices& events = state.platform.events;
  if (events.HasHiddenWindow()) events.CloseHiddenWindow();
  state.platform.app.Cleanup();
}

}  // namespace qozvar
