#include "commands/start_at_login.h"

#include <cstdint>

#include "platform/login_item.h"
#include "services/files.h"

namespace qozvar {

namespace {

constexpr const char* kLoginKey = "Login";

void ShowStartAtLoginCheckmark(ProgramState& state) {
  MenuServices& menus = state.platform.menus;
  if (menus.HasMenu(kStatusMenuNumber)) {
    menus.SetMenuItemChecked(kStatusMenuNumber, kStartAtLoginItemId,
                             state.start_at_login_enabled != 0);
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
  // The login item itself decides: one the user deleted by hand no longer starts anything, so
  // it must not show as on. The stored default follows it (first start: nothing stored yet).
  state.start_at_login_enabled = state.platform.login_item.IsOn() ? 1 : 0;
  if (FileSizeOf(defaults_path) == -1 ||
      state.user_defaults->IntegerForKey(kLoginKey) != state.start_at_login_enabled) {
    StoreLoginDefault(state, state.start_at_login_enabled);
  }
  ShowStartAtLoginCheckmark(state);
}

void ToggleStartAtLogin(ProgramState& state) {
  // Any non-zero flag reads as on, as its checkmark shows.
  const bool was_on = state.start_at_login_enabled != 0;
  LoginItem& login_item = state.platform.login_item;
  bool done = false;
  if (was_on) {
    done = login_item.TurnOff();
  } else if (const std::string app_path = ExecutablePath(state.paths.argv0); !app_path.empty()) {
    done = login_item.TurnOn(app_path);
  }
  // A failure is not shown as success: the flag, its checkmark and the default stay as they
  // were, and the beep says the choice did not take.
  if (done) {
    state.start_at_login_enabled = was_on ? 0 : 1;
    StoreLoginDefault(state, state.start_at_login_enabled);
  } else {
    state.platform.app.Beep();
  }
  ShowStartAtLoginCheckmark(state);
}

}  // namespace qozvar
