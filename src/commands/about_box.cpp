#include "commands/about_box.h"

#include <string>

#include "commands/open_link.h"
#include "core/texts.h"
#include "services/files.h"

namespace qozvar {

namespace {

// The platform the program was built for, as the About box names it.
std::string BuildPlatformName() {
#if defined(__APPLE__) && defined(__aarch64__)
  return "Apple Silicon";
#else
#if defined(__linux__)
  std::string name = "Linux";
#elif defined(__APPLE__)
  std::string name = "macOS";
#elif defined(__FreeBSD__)
  std::string name = "FreeBSD";
#else
  std::string name = "Unix";
#endif
#if defined(__x86_64__)
  name += " x86_64";
#elif defined(__aarch64__)
  name += " aarch64";
#elif defined(__i386__)
  name += " i386";
#elif defined(__arm__)
  name += " arm";
#elif defined(__riscv) && __riscv_xlen == 64
  name += " riscv64";
#endif
  return name;
#endif
}

void StopCurrentSound(ProgramState& state) {
  if (state.current_sound == nullptr) return;
  state.current_sound->Stop();
  state.current_sound.reset();
}

std::string AboutMessageText() {
  return std::string("Qoz-Var v" QOZVAR_VERSION_TEXT "\n(") + BuildPlatformName() + ")";
}

std::string AboutInformativeText() {
  return "\n\r"
         "\u00A9 the Qoz-Var developers, 2026\n"
         "qoz-var@users.noreply.github.com\n\r"
         "\"Ne nimium queror, liber est!\"";
}

}  // namespace

void ShowAboutBox(ProgramState& state) {
  ApplicationServices& app = state.platform.app;
  app.ActivateApplication();

  StopCurrentSound(state);
  state.current_sound =
      app.LoadSound(FolderOf(ExecutablePath(state.paths.argv0)) + state.paths.sound_relative_path);
  if (state.current_sound != nullptr) {
    state.current_sound->SetLoops(false);
    state.current_sound->Play();
  }

  // The first button is the default one, so Return chooses "Ok".
  const AlertRequest alert{AboutMessageText(),
                           AboutInformativeText(),
                           {"Ok", ToUtf8(Localized(state, TextId::kSeeMyOtherApps))}};
  const int response = app.RunAlert(alert);
  const int about_result = kFirstAlertButton + 2 - response;

  // The sound belongs to the open box: it ends when the box closes, even in the middle.
  StopCurrentSound(state);
  if (about_result == 1) OpenLink(state, OtherAppsUrl());
}

}  // namespace qozvar
