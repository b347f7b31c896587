// Program-wide state: one object, owned by main and handed to the procedures that need it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/display_records.h"
#include "platform/display_services.h"
#include "platform/toolkit.h"
#include "services/text.h"

namespace qozvar {

class LoginItem;

// The platform services a run uses, chosen in one place (main) and borrowed by the state.
struct Platform {
  DisplayServices& displays;
  MenuServices& menus;
  EventServices& events;
  ApplicationServices& app;
  LoginItem& login_item;
};

// Where the program's files live; filled by main for the platform it was built for.
struct ProgramPaths {
  std::string recent_modes_file;    // the recent-modes preferences file
  std::string icon_relative_path;   // from the executable's folder
  std::string sound_relative_path;  // from the executable's folder
};

struct ProgramState {
  explicit ProgramState(Platform platform_services) : platform(platform_services) {}

  Platform platform;
  std::string argv0;  // ExecutablePath's fallback
  ProgramPaths paths;

  StatusBar* system_status_bar = nullptr;  // not owned
  std::unique_ptr<StatusItem> status_item;
  std::unique_ptr<Bitmap> status_icon_image;
  std::unique_ptr<Image> fallback_status_image;
  std::unique_ptr<Image> display_symbol_image;
  std::unique_ptr<Image> display2_symbol_image;

  std::unique_ptr<ModeListOptions> mode_list_options;
  MenuItemId next_menu_item_id = kFirstModeItemId;
  bool callback_registered = false;
  bool change_pending = false;  // a change was asked for and not yet answered
  std::uint8_t start_at_login_enabled = 0;
  std::unique_ptr<Sound> current_sound;

  DisplayList display_list;
  RecentModeLists recent_mode_lists;
  TextKeyedMap<Text> text_map;
  RecentItemTables recent_item_tables;

  UserDefaults* user_defaults = nullptr;  // not owned
  std::string start_at_login_defaults_path;
  int about_result = 0;
};

}  // namespace qozvar
