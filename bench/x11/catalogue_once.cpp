// Reads the whole display catalogue once through the X11 back end, as one menu build does,
// and exits: the process to set against `xrandr --current` on the same server.
//
// Usage: qozvar-catalogue-once [--print]   (uses $DISPLAY)
// --print lists each display with its name, builtin flag and number of modes.
// Exit status 1 when the server cannot be read.

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/x11/x11_display_services.h"

int main(int argc, char** argv) {
  const bool print = argc > 1 && std::string_view(argv[1]) == "--print";
  qozvar::X11DisplayServices services;
  if (services.ConnectionFd() < 0) return 1;

  constexpr std::uint32_t kMaxDisplays = 8;
  std::vector<qozvar::DisplayId> ids;
  if (services.GetActiveDisplayList(kMaxDisplays, ids) != 0) return 1;
  const qozvar::ModeListOptions options;
  for (const qozvar::DisplayId id : ids) {
    const qozvar::ModeHandle current = services.CopyDisplayMode(id);
    const std::optional<qozvar::ModeArray> modes = services.CopyAllDisplayModes(id, &options);
    const bool builtin = services.IsBuiltin(id);
    const std::string name = services.ScreenName(id);
    if (print) {
      std::printf("%s builtin=%d modes=%zu current=%s\n", name.c_str(), builtin ? 1 : 0,
                  modes ? modes->size() : 0, current ? "yes" : "no");
    }
  }
  return 0;
}
