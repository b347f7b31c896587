// The event side of the fake toolkit: the program's queue and a script of what the user and
// the system do, played back one step per wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <variant>

#include "platform/app_event_queue.h"
#include "platform/fake/call_log.h"
#include "platform/toolkit.h"

namespace qozvar {

class FakeEventServices final : public EventServices {
 public:
  FakeEventServices(AppEventQueue& queue, SharedCallLog log)
      : queue_(queue), log_(std::move(log)) {}

  // --- the script, played in order once the queue is empty
  void ScriptMenuChoice(MenuItemId id) { script_.push_back(MenuChoice{id}); }
  void ScriptAppEvent(int number) { script_.push_back(PostedEvent{number}); }
  // The system asks the program to terminate.
  void ScriptSystemQuit() { ScriptMenuChoice(kSystemQuitRequestId); }
  // Runs between two events (make a display vanish, fire a reconfiguration, choose an item
  // found by its title); the wait then goes on with what is queued or scripted next.
  void ScriptAction(std::function<void()> action) { script_.push_back(std::move(action)); }

  // True once a wait found nothing queued or scripted and answered with a quit request.
  bool RanDry() const { return dry_waits_ > 0; }
  int Waits() const { return waits_; }
  bool ScriptDone() const { return script_.empty(); }

  // --- EventServices
  void OpenHiddenWindow() override;
  bool HasHiddenWindow() const override { return hidden_window_; }
  void CloseHiddenWindow() override;
  // With nothing queued or scripted it answers the system's quit request, so a test never
  // hangs; a program that keeps waiting after many of those is broken and gets an exception.
  int WaitForEvent() override;
  MenuItemId EventMenuItemId() const override { return event_menu_item_id_; }
  void PostAppEvent(int number) override;

 private:
  struct MenuChoice {
    MenuItemId id;
  };
  struct PostedEvent {
    int number;
  };
  using Step = std::variant<MenuChoice, PostedEvent, std::function<void()>>;

  void PlayNextStep();

  AppEventQueue& queue_;
  SharedCallLog log_;
  std::deque<Step> script_;
  bool hidden_window_ = false;
  MenuItemId event_menu_item_id_ = 0;
  int waits_ = 0;
  int dry_waits_ = 0;
};

}  // namespace qozvar
