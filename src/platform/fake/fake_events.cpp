/*
 * Feeds the scripted user and system into the program's event queue. A wait serves what is already
 * queued first and plays script steps only while the queue is empty, so an action that queues
 * nothing is followed at once by the next step. With queue and script both used up, the wait
 * answers with the system's quit request.
 */
#include "platform/fake/fake_events.h"

#include <stdexcept>
#include <string>

namespace qozvar {
namespace {

constexpr int kMostDryWaits = 100;

}  // namespace

void FakeEventServices::OpenHiddenWindow() {
  log_->Add("events.OpenHiddenWindow");
  hidden_window_ = true;
}

void FakeEventServices::CloseHiddenWindow() {
  log_->Add("events.CloseHiddenWindow");
  hidden_window_ = false;
}

void FakeEventServices::PostAppEvent(int number) {
  log_->Add("events.PostAppEvent " + std::to_string(number));
  queue_.PostAppEvent(number);
}

void FakeEventServices::PlayNextStep() {
  // Needs a non-empty script. The step leaves the script before it runs, so an action sees only
  // the steps after it and may add more.
  Step step = std::move(script_.front());
  script_.pop_front();
  if (const auto* choice = std::get_if<MenuChoice>(&step)) {
    queue_.PushMenuEvent(choice->id);
  } else if (const auto* posted = std::get_if<PostedEvent>(&step)) {
    queue_.PostAppEvent(posted->number);
  } else {
    std::get<std::function<void()>>(step)();
  }
}

int FakeEventServices::WaitForEvent() {
  ++waits_;
  while (queue_.Empty() && !script_.empty()) PlayNextStep();

  AppEvent event{kMenuEvent, kSystemQuitRequestId};
  if (std::optional<AppEvent> queued = queue_.Pop()) {
    // A queued event resets no count: dry waits add up over the object's life, the first 100
    // answer quit and the 101st throws.
    event = *queued;
  } else if (++dry_waits_ > kMostDryWaits) {
    throw std::logic_error("the program keeps waiting after being asked to quit");
  }
  // An app event leaves the id of the last menu event in place.
  if (event.number == kMenuEvent) event_menu_item_id_ = event.menu_item_id;
  log_->Add("events.WaitForEvent " + std::to_string(event.number) +
            (event.number == kMenuEvent ? " " + std::to_string(event.menu_item_id) : ""));
  return event.number;
}

}  // namespace qozvar
