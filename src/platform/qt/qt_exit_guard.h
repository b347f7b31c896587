// Qt's platforms end the process themselves as soon as their own connection to the display
// server breaks: xcb with exit(1) from the loop, Wayland with _exit(1) from its reader thread,
// each right after a warning, with nothing saved and whatever the program is doing (its own
// connection to the same server may bring the news a moment later, or a moment sooner). The
// guard gives the program the last word before that end, and keeps Qt from being taken down
// after it: an application whose server is gone cannot be (its reader may be about to end
// the process, or held here).
#pragma once

#include <functional>
#include <optional>

namespace qozvar {

class QtExitGuard {
 public:
  // `last_word` runs once, on the main thread, when Qt is about to end the process this way
  // (before Qt's warning is shown) and at the guard's end when `display_system_gone` says so;
  // the process then ends with the status it gives (nullopt: Qt's own, 1). One guard at a time.
  QtExitGuard(std::function<std::optional<int>()> last_word,
              std::function<bool()> display_system_gone);
  // Where the display system went away, ends the process here, before Qt is taken down.
  ~QtExitGuard();
  QtExitGuard(const QtExitGuard&) = delete;
  QtExitGuard& operator=(const QtExitGuard&) = delete;
};

}  // namespace qozvar
