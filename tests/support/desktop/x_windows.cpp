/*
 * Looks at and acts on the windows of an X display through one Xlib connection, opened by the
 * constructor and held until destruction. Listing starts at the root's children and recurses
 * through Walk, which fills in one record per viewable window and reads its titles through
 * TextProperty. Input goes out as XTest events, while a close request is a client message sent to
 * the window. The acting methods end in XSync, so the server has processed their requests on
 * return, though the receiving client may not have reacted yet.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <vector>

namespace qozvar::desktop {
namespace {

// A window can vanish between listing and asking; such errors are expected and ignored.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XDisplay::XDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open X display " + name);
  // The handler is process-wide and replaces Xlib's default, which would exit the process on a
  // BadWindow error.
  XSetErrorHandler(IgnoreXError);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

std::vector<WindowInfo> XDisplay::ViewableWindows() {
  std::vector<WindowInfo> out;
  Window root = DefaultRootWindow(display_);
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, root, &root_return, &parent, &children, &count) != 0) {
    // XQueryTree lists siblings bottom to top, so of two overlapping siblings the later entry is
    // the one on top.
    for (unsigned int i = 0; i < count; ++i) Walk(children[i], true, out);
    if (children != nullptr) XFree(children);
  }
  return out;
}

void XDisplay::Walk(Window window, bool top_level, std::vector<WindowInfo>& out) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return;
  // Skipping the whole subtree loses nothing: below an unmapped window no descendant is viewable.
  if (attributes.map_state != IsViewable) return;

  WindowInfo info;
  info.id = window;
  info.top_level = top_level;
  info.override_redirect = attributes.override_redirect != 0;
  info.width = attributes.width;
  info.height = attributes.height;
  Window unused = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &info.x, &info.y,
                        &unused);
  info.name =
      TextProperty(window, "_NET_WM_NAME").value_or(TextProperty(window, "WM_NAME").value_or(""));

  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands back format 32 data as an array of long, even where long has 64 bits. A missing
    // or differently shaped property leaves pid at -1.
    if (format == 32 && items == 1) info.pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  XClassHint hint{nullptr, nullptr};
  if (XGetClassHint(display_, window, &hint) != 0) {
    info.wm_class = std::string(hint.res_name ? hint.res_name : "") + "." +
                    (hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  out.push_back(info);

  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, window, &root_return, &parent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) Walk(children[i], false, out);
  if (children != nullptr) XFree(children);
}

std::optional<std::string> XDisplay::TextProperty(Window window, const char* atom_name) {
  XTextProperty property;
  if (XGetTextProperty(display_, window, &property, XInternAtom(display_, atom_name, False)) == 0 ||
      property.value == nullptr) {
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(property.value), property.nitems);
  XFree(property.value);
  // Empty text counts as absent, so an empty _NET_WM_NAME still falls back to WM_NAME.
  if (text.empty()) return std::nullopt;
  return text;
}

void XDisplay::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void XDisplay::Click(int x, int y, unsigned int button) {
  // XTest button events take effect where the pointer is, so it has to move first.
  MoveTo(x, y);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

bool XDisplay::PressKey(unsigned long window, const std::string& keysym_name) {
  // "Alt+k": the modifiers held down, in order, around the last key.
  std::vector<KeyCode> chord;
  std::size_t start = 0;
  while (true) {
    // For "Alt+k" the first pass finds the plus at 3 and turns "Alt" into the keysym name "Alt_L";
    // the second starts at 4, finds no plus and takes "k" as the last key.
    const std::size_t plus = keysym_name.find('+', start + 1);
    std::string name = keysym_name.substr(start, plus == std::string::npos ? plus : plus - start);
    if (plus != std::string::npos && (name == "Alt" || name == "Control" || name == "Shift")) {
      name += "_L";
    }
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol) return false;
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return false;
    chord.push_back(keycode);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  // Reached only once the whole chord is resolved, so an unknown key leaves focus and keyboard
  // untouched.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  for (const KeyCode keycode : chord) XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
  // Released in reverse order, so the modifiers stay down until the last key is up.
  for (auto it = chord.rbegin(); it != chord.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  }
  XSync(display_, False);
  return true;
}

bool XDisplay::AskToClose(unsigned long window) {
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", True);
  const Atom delete_window = XInternAtom(display_, "WM_DELETE_WINDOW", True);
  if (protocols == None || delete_window == None) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // True means only that the request was sent.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
  return true;
}

void XDisplay::Announce(const std::string& selection, const std::string& property,
                        const std::string& text) {
  // Never mapped, so ViewableWindows does not report it.
  const Window window = XCreateWindow(display_, DefaultRootWindow(display_), -20, -20, 10, 10, 0,
                                      CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
  // The text is stored before the selection is claimed, so whoever finds the owner can already
  // read it.
  XChangeProperty(display_, window, XInternAtom(display_, property.c_str(), False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False), window,
                     CurrentTime);
  XSync(display_, False);
}

void XDisplay::WaitForever() {
  for (;;) {
    XEvent ignored;
    XNextEvent(display_, &ignored);
  }
}

}  // namespace qozvar::desktop
