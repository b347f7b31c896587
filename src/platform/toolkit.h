// What the program needs of its GUI toolkit and of the desktop: numbered menus, the event
// queue, the status item, images, sound, alerts, links and user defaults. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/menu_item_ids.h"

namespace qozvar {

inline constexpr int kMenuEvent = 1;
inline constexpr int kDisplaysChangedEvent = 75036;

// ---------------------------------------------------------------------------------------
// Images

class Image {
 public:
  virtual ~Image() = default;
  virtual std::unique_ptr<Image> Copy() const = 0;  // null when it cannot be copied
  virtual void SetSize(double width_points, double height_points) = 0;
  virtual void SetTemplate(bool is_template) = 0;  // drawn in the bar's or menu's colour
};

// A decoded image file.
class ImageRep {
 public:
  virtual ~ImageRep() = default;
  virtual std::int64_t PixelsWide() const = 0;  // 0 for a resolution-independent image
  virtual std::int64_t PixelsHigh() const = 0;
  virtual double WidthPoints() const = 0;
  virtual double HeightPoints() const = 0;
  virtual void SetSize(double width_points, double height_points) = 0;
  virtual bool HasAlpha() const = 0;
};

// 32-bit RGBA, 8 bits per sample, not premultiplied, filled with transparent white.
class Bitmap {
 public:
  virtual ~Bitmap() = default;
  virtual bool BeginDrawing() = 0;  // false when drawing cannot begin
  virtual void DrawAt(const ImageRep& rep, double x, double y) = 0;
  virtual void UnpremultiplyInPlace() = 0;  // the drawing wrote premultiplied values
  virtual void EndDrawing() = 0;
  virtual Image* NativeImage() = 0;  // owned by the bitmap; null when there is none
};

// ---------------------------------------------------------------------------------------
// Menus

class PlatformMenu;

class PlatformMenuItem {
 public:
  virtual ~PlatformMenuItem() = default;
  virtual PlatformMenu* Submenu() = 0;  // null when the item has none
  virtual void SetImage(const Image* image) = 0;
  virtual std::string Title() const = 0;  // UTF-8
  virtual void SetEnabled(bool enabled) = 0;
  virtual PlatformMenu* Menu() = 0;  // the menu that holds the item
};

class PlatformMenu {
 public:
  virtual ~PlatformMenu() = default;
  virtual int NumberOfItems() const = 0;
  virtual PlatformMenuItem* ItemAtIndex(int index) = 0;       // null when out of range
  virtual PlatformMenuItem* ItemWithTag(MenuItemId tag) = 0;  // this menu's own items only
  // Whether the menu enables its items by itself whenever it opens, as AppKit's menus do unless
  // told not to; a disabled item stays disabled only with false. Qt's menus never do, so the Qt
  // menu does nothing here.
  virtual void SetAutoenablesItems(bool autoenables) = 0;
};

// Numbered pop-up menus; additions go to the current menu (the last one made, or the open
// submenu). Texts are UTF-8. Failures make the addition a no-op.
class MenuServices {
 public:
  virtual ~MenuServices() = default;
  // Empty menu with that number, title "", items not auto-enabled; becomes current.
  virtual void NewPopupMenu(int number) = 0;
  // Every "&" is removed; a TAB splits title and shortcut ("Cmd+Q"). Choosing the item posts
  // a MenuEvent with `id`, merged with an equal one still last in the queue.
  virtual void AppendMenuItem(MenuItemId id, const std::string& text) = 0;
  // A section's heading: a disabled item with kNoCommandItemId that posts nothing; the
  // platform menu never enables it on its own.
  virtual void AppendMenuHeader(const std::string& text) = 0;
  virtual void AppendMenuSeparator() = 0;
  virtual void BeginSubmenu(const std::string& title) = 0;  // title loses every "&" too
  virtual void EndSubmenu() = 0;
  // Item found by id in the menu and its submenus; no effect when absent.
  virtual void SetMenuItemChecked(int number, MenuItemId id, bool checked) = 0;
  virtual void SetMenuItemDisabled(int number, MenuItemId id, bool disabled) = 0;
  virtual bool HasMenu(int number) const = 0;
  // Safe while the menu is open: the old menu is only deleted once it is closed.
  virtual void ReleaseMenu(int number) = 0;
  virtual PlatformMenu* NativeMenu(int number) = 0;  // null when there is no such menu
};

// ---------------------------------------------------------------------------------------
// Events

class EventServices {
 public:
  virtual ~EventServices() = default;
  // Window 0, never shown, no title, zero size: for toolkits that route events through a
  // window of the program's own. Qt's loop needs none, so the Qt toolkit only keeps the flag.
  virtual void OpenHiddenWindow() = 0;
  virtual bool HasHiddenWindow() const = 0;
  virtual void CloseHiddenWindow() = 0;
  // Blocks, dispatching platform events, until the program's queue has an event; returns
  // its number: kMenuEvent (its id then in EventMenuItemId) or a posted number. A system
  // request to terminate becomes a MenuEvent with kSystemQuitRequestId. No timer, no polling.
  virtual int WaitForEvent() = 0;
  virtual MenuItemId EventMenuItemId() const = 0;
  // Appends to the queue, never merged; events come out in order. Main thread only.
  virtual void PostAppEvent(int number) = 0;
};

// ---------------------------------------------------------------------------------------
// Status bar, alerts, sound, links, user defaults

class StatusItem {
 public:
  virtual ~StatusItem() = default;
  virtual void SetImage(const Image* image) = 0;  // the item keeps its own reference
  virtual void SetVisible(bool visible) = 0;
  // The item's width in the bar: -1 variable (as wide as its image), -2 square. AppKit's
  // menu bar sizes an item by it; a Linux tray gives every item its own square, so the Qt item
  // does nothing with it.
  virtual void SetLength(double length) = 0;
  virtual void SetMenu(PlatformMenu* menu) = 0;
};

inline constexpr double kVariableStatusItemLength = -1.0;
inline constexpr double kSquareStatusItemLength = -2.0;

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual std::unique_ptr<StatusItem> NewStatusItem(double length) = 0;  // null on failure
  virtual void RemoveStatusItem(StatusItem& item) = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void SetLoops(bool loops) = 0;
  virtual void Play() = 0;  // from the start, asynchronous; no audio device means silence
  virtual void Stop() = 0;
};

class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual std::int64_t IntegerForKey(const std::string& key) = 0;  // 0 when absent
  virtual void SetInteger(const std::string& key, std::int64_t value) = 0;
  virtual void Synchronize() = 0;
  virtual std::string FilePath() const = 0;  // the file whose existence marks a first start
  // The preferred-language list, most preferred first; nullopt when there is none. An
  // element is nullopt when it has no UTF-8 form.
  virtual std::optional<std::vector<std::optional<std::string>>> PreferredLanguages() = 0;
};

inline constexpr int kStopAlertStyle = 8;
inline constexpr int kFirstAlertButton = 1000;

struct AlertRequest {
  std::string message;               // UTF-8
  std::string informative;           // UTF-8
  std::vector<std::string> buttons;  // in order; the first is the default (Return)
};

// The question after a switch to a mode the display never kept: a dark screen must not be
// kept by accident, so every way to close it but the keep button reverts.
struct KeepModeQuestion {
  std::string question;     // UTF-8, "Keep this display mode?"
  std::string details;      // the display and the mode
  std::string countdown;    // "%1" stands for the seconds left, written each second
  std::string keep_button;  // "&" marks the mnemonic: Alt+K keeps
  std::string revert_button;
  int seconds = 15;
  std::string connector;   // the switched display's screen, where the dialog opens
  std::int64_t width = 0;  // that screen's size in points in the new mode; 0: unknown
  std::int64_t height = 0;
};

enum class KeepModeAnswer {
  kKeep,
  kRevert,    // the revert button, Return, Escape or the window closed
  kTimedOut,  // the countdown reached 0
};

class ApplicationServices {
 public:
  virtual ~ApplicationServices() = default;
  virtual void Startup() = 0;  // the toolkit's own start-up
  virtual void Cleanup() = 0;  // end-of-program clean-up
  // No Dock or taskbar entry. AppKit gives every program one unless told otherwise; on Linux a
  // program without a window has none, so the Qt toolkit does nothing here.
  virtual void SetAccessoryActivationPolicy() = 0;
  virtual UserDefaults* StandardUserDefaults() = 0;  // null when there are none

  virtual StatusBar* SystemStatusBar() = 0;  // null when the desktop has none
  virtual std::unique_ptr<ImageRep> LoadImageRep(const std::string& path) = 0;  // null: none
  virtual std::unique_ptr<Bitmap> CreateBitmap(std::int64_t pixel_width,
                                               std::int64_t pixel_height) = 0;
  // Owned copy of a system symbol ("display", "display.2"), or null.
  virtual std::unique_ptr<Image> SymbolImage(const std::string& name) = 0;

  virtual std::unique_ptr<Sound> LoadSound(const std::string& path) = 0;  // null: none
  // Modal: kFirstAlertButton for the first button, +1 for the second, ... An alert open when
  // a quit request comes is closed as if its first button were chosen, and once a quit
  // request has come, no alert is shown any more.
  virtual int RunAlert(const AlertRequest& alert) = 0;
  // Modal message alert, message text = title, informative text = text; style 8: stop icon
  // and one default OK button.
  virtual void ShowMessageAlert(const std::string& title, const std::string& text, int style) = 0;
  // Not modal: the program goes on while it is open, centred on the screen of `connector`
  // (else the primary one), above other windows, Revert its default button. `answered`
  // hears the answer at most once, from the event loop or before this returns, once the
  // dialog is gone. A dialog still open is closed first, unanswered.
  virtual void ShowKeepModeDialog(const KeepModeQuestion& question,
                                  std::function<void(KeepModeAnswer)> answered) = 0;
  virtual void RaiseKeepModeDialog() = 0;  // nothing when none is open
  virtual void CloseKeepModeDialog() = 0;  // unanswered; nothing when none is open
  virtual void ActivateApplication() = 0;  // bring the program's windows to the front
  virtual void Beep() = 0;
  virtual bool OpenUrl(const std::string& url) = 0;  // hands the address to the desktop
};

}  // namespace qozvar
