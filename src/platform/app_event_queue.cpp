/*
 * Appends menu choices and posted events to one deque and pops them from the front, so both kinds
 * keep their common order of arrival.
 */
#include "platform/app_event_queue.h"

namespace qozvar {

void AppEventQueue::PushMenuEvent(MenuItemId id) {
  const AppEvent event{kMenuEvent, id, false};
  // Only the last entry is compared, so a posted event in between keeps two equal choices apart.
  if (!events_.empty() && events_.back() == event) return;
  events_.push_back(event);
}

void AppEventQueue::PostAppEvent(int number) { events_.push_back(AppEvent{number, 0, true}); }

std::optional<AppEvent> AppEventQueue::Pop() {
  if (events_.empty()) return std::nullopt;
  const AppEvent event = events_.front();
  events_.pop_front();
  return event;
}

}  // namespace qozvar
