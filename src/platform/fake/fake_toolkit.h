// The fake toolkit: menus, events and application services over one event queue and one
// call log. Hand `menus`, `events` and `app` to a Platform.
#pragma once

#include "platform/app_event_queue.h"
#include "platform/fake/call_log.h"
#include "platform/fake/fake_application.h"
#include "platform/fake/fake_events.h"
#include "platform/fake/fake_menus.h"

namespace qozvar {

struct FakeToolkit {
  explicit FakeToolkit(SharedCallLog shared_log = std::make_shared<CallLog>())
      : log(std::move(shared_log)), menus(queue, log), events(queue, log), app(log) {}
  FakeToolkit(const FakeToolkit&) = delete;
  FakeToolkit& operator=(const FakeToolkit&) = delete;

  SharedCallLog log;
  AppEventQueue queue;  // a menu choice and PostAppEvent both land here
  FakeMenuServices menus;
  FakeEventServices events;
  FakeApplicationServices app;
};

}  // namespace qozvar
