// What a person would see on the private X display, and their hands: the viewable windows with
// the process that owns them, and pointer clicks and key presses sent through XTest.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace qozvar::desktop {

struct WindowInfo {
  unsigned long id = 0;
  long pid = -1;  // _NET_WM_PID, -1 when the window does not say
  std::string name;
  std::string wm_class;    // instance and class joined by "."
  bool top_level = false;  // a child of the root window
  bool override_redirect = false;
  int x = 0;  // on the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

class XDisplay {
 public:
  // Opens the named display (":N"); throws std::runtime_error when it cannot.
  explicit XDisplay(const std::string& name);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Every viewable window of the tree, parents before children.
  std::vector<WindowInfo> ViewableWindows();

  // A press and release of the button at a point of the root window.
  void Click(int x, int y, unsigned int button = 1);
  // Moves the pointer without pressing anything (menus open their submenus on hover).
  void MoveTo(int x, int y);
  // Gives the window the keyboard focus (no window manager does it here), then presses and
  // releases the key named as in X's keysym table ("Return", "Escape"), or a chord of Alt,
  // Control or Shift and a key ("Alt+k"). False for an unknown key.
  bool PressKey(unsigned long window, const std::string& keysym_name);
  // Sends the window WM_DELETE_WINDOW, as a window manager does when its close button is
  // pressed. False when the display has no such atom (no client ever asked for it).
  bool AskToClose(unsigned long window);
  // Owns the selection with a window of its own whose property (type STRING) holds the text, as
  // dbus-launch announces the session bus it started.
  void Announce(const std::string& selection, const std::string& property, const std::string& text);
  // Keeps the connection, and so what it owns, until the process is ended.
  [[noreturn]] void WaitForever();

 private:
  void Walk(Window window, bool top_level, std::vector<WindowInfo>& out);
  std::optional<std::string> TextProperty(Window window, const char* atom_name);

  Display* display_;
};

}  // namespace qozvar::desktop
