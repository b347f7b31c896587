// Program-wide state: one object, owned by main and handed to the procedures that need it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/display_records.h"
#include "platform/platform_services.h"
#include "services/text.h"

namespace qozvar {

// Where the program's files live; filled by main for the platform it was built for.
struct ProgramPaths {
  std::string argv0;                // the executable's path when it cannot be asked for
  std::string recent_modes_file;    // the recent-modes preferences file
  std::string icon_relative_path;   // from the executable's folder
  std::string sound_relative_path;  // from the executable's folder
};

// The status item and the images of the status area and the menu.
struct StatusItemState {
  StatusBar* system_status_bar = nullptr;  // not owned
  std::unique_ptr<StatusItem> status_item;
  std::unique_ptr<Bitmap> status_icon_image;
  std::unique_ptr<Image> fallback_status_image;
  std::unique_ptr<Image> display_symbol_image;
  std::unique_ptr<Image> display2_symbol_image;
};

// What the menu on screen was built from: the catalogue, the recent items' tables and the next
// item id are replaced by every build; known_displays only at start-up and after the rebuild for
// a display change.
struct MenuState {
  DisplayList display_list;
  RecentItemTables recent_item_tables;
  MenuItemId next_menu_item_id = kFirstModeItemId;
  // The displays of the catalogue as start-up or the last display change left it: one not
  // among them has just appeared.
  std::vector<DisplayId> known_displays;
};

// The displays' modes as the program remembers and changes them.
struct ModeState {
  std::unique_ptr<ModeListOptions> mode_list_options;
  RecentModeLists recent_mode_lists;
  std::optional<WatchedChoice> watched_choice;          // a choice the desktop may still put back
  std::optional<UnconfirmedChoice> unconfirmed_choice;  // while the keep dialog asks about it
  bool callback_registered = false;                     // the reconfiguration callback
  bool change_pending = false;  // a change was asked for and not yet answered
};

// Everything a run makes, by concern; start-up clears it all at once.
struct RunState {
  UserDefaults* user_defaults = nullptr;  // not owned
  TextKeyedMap<Text> text_map;            // the chosen language's texts
  StatusItemState status;
  MenuState menu;
  ModeState modes;
  std::uint8_t start_at_login_enabled = 0;
  std::unique_ptr<Sound> current_sound;  // the About sound while it may play
  // Commands asked for over D-Bus, run one by one by the loop (kCommandRequestEvent), so that
  // they wait for a modal alert like a menu choice does.
  std::deque<std::function<void()>> queued_commands;
  // The display system went away: the loop was asked to end, and the user was told.
  bool display_system_gone = false;
  bool display_system_gone_said = false;
};

struct ProgramState : RunState {
  explicit ProgramState(Platform platform_services) : platform(platform_services) {}

  // Empties everything the run made; the platform and the paths stay as main set them.
  void ClearRun() { static_cast<RunState&>(*this) = RunState(); }

  Platform platform;
  ProgramPaths paths;
  // False for a command run without the tray: there is no menu to rebuild.
  bool has_status_menu = true;
  // Asked right after the toolkit has started, before any file or the status item: false when
  // another copy of the program runs in this session, and start-up then ends there.
  std::function<bool()> claim_instance;
};

}  // namespace qozvar
