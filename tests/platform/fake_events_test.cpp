/*
 * Runs the fake toolkit's event source and menus without a window system. Waits take queued events
 * first, then advance the script, and once both are used up they yield a quit request. Menu
 * choices go into that same queue, so the tests can check both the order of delivery and what gets
 * queued. A program that keeps waiting after the quit request gets an exception.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_toolkit.h"

namespace qozvar {
namespace {

std::vector<std::pair<int, MenuItemId>> WaitAll(FakeToolkit& toolkit, int waits) {
  std::vector<std::pair<int, MenuItemId>> events;
  for (int i = 0; i < waits; ++i) {
    const int number = toolkit.events.WaitForEvent();
    // The item id belongs to the event just returned, so it is read before the next wait; other
    // events get 0.
    events.emplace_back(number, number == kMenuEvent ? toolkit.events.EventMenuItemId() : 0);
  }
  return events;
}

TEST(FakeEvents, PlaysTheScriptAfterWhatIsQueuedAndThenAsksToQuit) {
  FakeToolkit toolkit;
  toolkit.events.ScriptMenuChoice(2000);
  // This action yields no event itself: what it posts is delivered before the script moves on to
  // 42.
  toolkit.events.ScriptAction([&] { toolkit.events.PostAppEvent(kDisplaysChangedEvent); });
  toolkit.events.ScriptAppEvent(42);
  toolkit.events.PostAppEvent(7);

  EXPECT_EQ(WaitAll(toolkit, 5),
            (std::vector<std::pair<int, MenuItemId>>{{7, 0},
                                                     {kMenuEvent, 2000},
                                                     {kDisplaysChangedEvent, 0},
                                                     {42, 0},
                                                     {kMenuEvent, kSystemQuitRequestId}}));
  EXPECT_TRUE(toolkit.events.RanDry());
}

TEST(FakeEvents, AClickPostsOnlyForAnEnabledItemThatExists) {
  FakeToolkit toolkit;
  toolkit.menus.NewPopupMenu(0);
  toolkit.menus.BeginSubmenu("Display");
  toolkit.menus.AppendMenuItem(2000, "1920x1080");
  toolkit.menus.AppendMenuItem(2001, "1280x720");
  toolkit.menus.EndSubmenu();
  toolkit.menus.SetMenuItemDisabled(0, 2001, true);

  EXPECT_TRUE(toolkit.menus.Choose(0, 2000));
  EXPECT_TRUE(toolkit.menus.Choose(0, 2000));  // merged with the first
  EXPECT_FALSE(toolkit.menus.Choose(0, 2001));
  EXPECT_FALSE(toolkit.menus.Choose(0, 9));
  // Two accepted choices of 2000 leave one entry, and the two refused ones add none.
  EXPECT_EQ(toolkit.queue.Size(), 1u);
}

TEST(FakeEvents, AProgramThatIgnoresQuitRequestsFailsInsteadOfHanging) {
  FakeToolkit toolkit;
  EXPECT_THROW(
      {
        while (true) toolkit.events.WaitForEvent();
      },
      std::logic_error);
}

}  // namespace
}  // namespace qozvar
