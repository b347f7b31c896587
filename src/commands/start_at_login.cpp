#include "commands/start_at_login.h"

#include <cstdint>

#include "platform/login_item.h"
#include "services/files.h"

namespace qozvar {

namespace {

constexpr int kStatusMenu = 0;
constexpr MenuItemId kStartAtLoginItem = 2;
constexpr const char* kLoginKey = "Login";

void ShowStartAtLoginCheckmark(ProgramState& state) {
  MenuServices& menus = state.platform.menus;
  if (menus.HasMenu(kStatusMenu)) {
    menus.SetMenuItemChecked(kStatusMenu, kStartAtLoginItem, state.start_at_login_enabled != 0);
  }
}

void StoreLoginDefault(ProgramState& state, std::int64_t value) {
  if (state.user_defaults == nullptr) return;
  state.user_defaults->SetInteger(kLoginKey, value);
  state.user_defaults->Synchronize();
}

}  // namespace

void LoadStartAtLoginState(ProgramState& state) {
  const std::string defaults_path =
      state.user_defaults != nullptr ? state.user_defaults->FilePath() : std::string();
  if (FileSizeOf(defaults_path) == -1) {
    // First start: nothing stored yet, so the default is written as off.
    state.start_at_login_enabled = 0;
    StoreLoginDefault(state, 0);
  } else {
    state.start_at_login_enabled =
        static_cast<std::uint8_t>(state.user_defaults->IntegerForKey(kLoginKey) & 0xFF);
  }
  ShowStartAtLoginCheckmark(state);
}

void ToggleStartAtLogin(ProgramState& state) {
  // Any non-zero flag reads as on, as its checkmark shows, so a stored value other than 0 or
  // 1 still turns off at the next toggle.
  const bool was_on = state.start_at_login_enabled != 0;
  state.start_at_login_enabled = was_on ? 0 : 1;

  // A failure of the login item is not reported: the flag and its checkmark follow the user's
  // choice all the same.
  if (was_on) {
    state.platform.login_item.TurnOff();
  } else if (const std::string app_path = ExecutablePath(state.paths.argv0); !app_path.empty()) {
    state.platform.login_item.TurnOn(app_path);
  }

  ShowStartAtLoginCheckmark(state);
  StoreLoginDefault(state, state.start_at_login_enabled);
}

}  // namespace qozvar
