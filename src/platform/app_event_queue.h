// The program's own event queue, shared by the toolkit back ends. Main thread only: it takes
// no lock.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/toolkit.h"

namespace qozvar {

struct AppEvent {
  int number = 0;               // kMenuEvent or a posted number
  MenuItemId menu_item_id = 0;  // the chosen item's id; only for kMenuEvent
  bool posted = false;          // came from PostAppEvent, whatever its number
  bool operator==(const AppEvent&) const = default;
};

class AppEventQueue {
 public:
  // A choice repeated before the program took the first one counts once: it is merged with
  // an equal MenuEvent that is still last in the queue.
  void PushMenuEvent(MenuItemId id);
  // Never merged; posted events come out in order.
  void PostAppEvent(int number);
  // The oldest event, or nullopt when the queue is empty.
  std::optional<AppEvent> Pop();

  bool Empty() const { return events_.empty(); }
  std::size_t Size() const { return events_.size(); }

 private:
  std::deque<AppEvent> events_;
};

}  // namespace qozvar
