// The program's event queue run on the Qt event loop: waiting dispatches Qt's events until
// the queue has one of the program's own. No timer and no polling: an idle program sleeps.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <vector>

#include "platform/app_event_queue.h"
#include "platform/toolkit.h"

namespace qozvar {

// Turns the Quit event that Qt sends when the session ends into the program's quit request.
class QuitEventFilter final : public QObject {
 public:
  explicit QuitEventFilter(std::function<void()> on_quit);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> on_quit_;
};

class QtEventServices : public EventServices {
 public:
  QtEventServices();
  ~QtEventServices() override;

  // There is no window to hide on Qt; only the flag is kept.
  void OpenHiddenWindow() override { has_hidden_window_ = true; }
  bool HasHiddenWindow() const override { return has_hidden_window_; }
  void CloseHiddenWindow() override { has_hidden_window_ = false; }
  int WaitForEvent() override;
  MenuItemId EventMenuItemId() const override { return event_menu_item_id_; }
  void PostAppEvent(int number) override;

  // A MenuEvent, merged with an equal one still last in the queue. Wakes the wait.
  void PushMenuEvent(MenuItemId id);
  // Calls `on_readable` from the loop whenever `fd` has data. Works before and after the
  // QApplication exists.
  void WatchFileDescriptor(int fd, std::function<void()> on_readable);
  // Ends the watches of `fd`; safe from inside their own callback. A descriptor whose peer
  // is gone stays readable for ever, so a watch must end when its connection breaks.
  void StopWatching(int fd);
  // Calls `callback` each time the loop is about to sleep.
  void OnAboutToBlock(std::function<void()> callback);

 protected:
  // Once the QApplication exists: SIGTERM, SIGINT, SIGHUP and the session's end become quit
  // requests, SIGPIPE is ignored, and the watches asked for so far start.
  void ConnectToApplication();
  // Before the QApplication goes: every notifier and signal handler is taken down.
  void DisconnectFromApplication();

 private:
  struct Watch {
    int fd;
    std::function<void()> on_readable;
  };
  void StartWatch(const Watch& watch);
  void ConnectAboutToBlock(const std::function<void()>& callback);
  void OnQuitSignal();
  void WakeUp();

  AppEventQueue queue_;
  MenuItemId event_menu_item_id_ = 0;
  bool has_hidden_window_ = false;
  bool connected_ = false;
  bool waited_before_ = false;
  std::vector<Watch> pending_watches_;
  std::vector<std::function<void()>> about_to_block_;
  std::vector<QMetaObject::Connection> block_connections_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
  std::unique_ptr<QuitEventFilter> quit_event_filter_;
  int signal_pipe_[2] = {-1, -1};
};

}  // namespace qozvar
