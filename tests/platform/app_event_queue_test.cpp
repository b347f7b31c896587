/*
 * Checks the order in which queued events come out and when a menu event is dropped as a repeat. A
 * menu event merges only with an equal one that is still last in the queue; posted events are kept
 * even when equal. Tests push events, then empty the queue through Drain() and compare the whole
 * sequence.
 */
#include "platform/app_event_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace qozvar {
namespace {

std::vector<AppEvent> Drain(AppEventQueue& queue) {
  std::vector<AppEvent> events;
  while (std::optional<AppEvent> event = queue.Pop()) events.push_back(*event);
  return events;
}

AppEvent Menu(MenuItemId id) { return {kMenuEvent, id, false}; }
AppEvent Posted(int number) { return {number, 0, true}; }

// The last 2000 stays because 2001 stands between it and its equal.
TEST(AppEventQueue, MergesAMenuEventWithAnEqualOneStillLast) {
  AppEventQueue queue;
  queue.PushMenuEvent(2000);
  queue.PushMenuEvent(2000);
  queue.PushMenuEvent(2001);
  queue.PushMenuEvent(2000);
  EXPECT_EQ(Drain(queue), (std::vector<AppEvent>{Menu(2000), Menu(2001), Menu(2000)}));
}

TEST(AppEventQueue, KeepsAMenuEventWhoseTwinWasAlreadyTaken) {
  AppEventQueue queue;
  queue.PushMenuEvent(4);
  ASSERT_EQ(queue.Pop(), Menu(4));
  queue.PushMenuEvent(4);
  EXPECT_EQ(Drain(queue), std::vector<AppEvent>{Menu(4)});
}

TEST(AppEventQueue, NeverMergesPostedEventsAndKeepsTheirOrder) {
  AppEventQueue queue;
  queue.PostAppEvent(kDisplaysChangedEvent);
  queue.PostAppEvent(kDisplaysChangedEvent);
  queue.PushMenuEvent(1);
  queue.PostAppEvent(7);
  EXPECT_EQ(Drain(queue),
            (std::vector<AppEvent>{Posted(kDisplaysChangedEvent), Posted(kDisplaysChangedEvent),
                                   Menu(1), Posted(7)}));
}

// The posted event shares the menu event's number and id 0; only the posted flag differs.
TEST(AppEventQueue, DoesNotMergeAMenuEventWithAPostedNumberOne) {
  AppEventQueue queue;
  queue.PostAppEvent(kMenuEvent);
  queue.PushMenuEvent(0);
  EXPECT_EQ(queue.Size(), 2u);
}

TEST(AppEventQueue, AnswersNothingWhenEmpty) {
  AppEventQueue queue;
  EXPECT_EQ(queue.Pop(), std::nullopt);
}

}  // namespace
}  // namespace qozvar
