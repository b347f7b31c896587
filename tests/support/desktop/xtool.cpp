// Looks at and acts on the private X display (DISPLAY), for scripts.
//
// Usage: qozvar-xtool windows          one line per viewable window:
//                                      id pid x y width height top|child override|managed
//                                      class "name"
//        qozvar-xtool click X Y [BUTTON]  press and release a button (default 1, the left one)
//                                      at a point of the root window
//        qozvar-xtool move X Y         move the pointer
//        qozvar-xtool key WINDOW KEY   focus the window (decimal or 0x id), press the key
//                                      (a keysym, or a chord such as Alt+k)
//        qozvar-xtool close WINDOW     ask the window to close, as a window manager's close
//                                      button does (WM_DELETE_WINDOW)
//        qozvar-xtool announce SELECTION PROPERTY TEXT  own the selection with a window whose
//                                      property holds the text (as dbus-launch announces a bus),
//                                      print "announced" and keep it until ended
// Exit status 0 on success, 1 on failure, 2 on wrong usage.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "x_windows.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qozvar-xtool windows | click X Y [BUTTON] | move X Y | key WINDOW KEYSYM | "
               "close WINDOW | announce SELECTION PROPERTY TEXT\n");
  return 2;
}

int Run(const std::vector<std::string>& args) {
  const char* display_name = std::getenv("DISPLAY");
  qozvar::desktop::XDisplay display(display_name ? display_name : "");
  const std::string& command = args[0];
  if (command == "windows" && args.size() == 1) {
    for (const auto& w : display.ViewableWindows()) {
      std::printf("0x%lx %ld %d %d %d %d %s %s %s \"%s\"\n", w.id, w.pid, w.x, w.y, w.width,
                  w.height, w.top_level ? "top" : "child",
                  w.override_redirect ? "override" : "managed",
                  w.wm_class.empty() ? "-" : w.wm_class.c_str(), w.name.c_str());
    }
    return 0;
  }
  if (command == "click" && (args.size() == 3 || args.size() == 4)) {
    const unsigned long button = args.size() == 4 ? std::stoul(args[3]) : 1;
    display.Click(std::stoi(args[1]), std::stoi(args[2]), static_cast<unsigned int>(button));
    return 0;
  }
  if (command == "move" && args.size() == 3) {
    display.MoveTo(std::stoi(args[1]), std::stoi(args[2]));
    return 0;
  }
  if (command == "key" && args.size() == 3) {
    return display.PressKey(std::stoul(args[1], nullptr, 0), args[2]) ? 0 : 1;
  }
  if (command == "close" && args.size() == 2) {
    return display.AskToClose(std::stoul(args[1], nullptr, 0)) ? 0 : 1;
  }
  if (command == "announce" && args.size() == 4) {
    display.Announce(args[1], args[2], args[3]);
    std::printf("announced\n");
    std::fflush(stdout);
    display.WaitForever();
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qozvar-xtool: %s\n", e.what());
    return 1;
  }
}
