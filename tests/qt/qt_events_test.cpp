// The program's event queue on the Qt loop: real triggered actions, posted events, signals
// and watched descriptors all end a WaitForEvent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <cerrno>
#include <csignal>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/qt/qt_menus.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

constexpr int kMenu = 3;

struct Event {
  int number;
  MenuItemId id;  // only for kMenuEvent
  bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print events in failure
// messages.
void PrintTo(const Event& event, std::ostream* out) {
  *out << "{" << event.number << ", " << event.id << "}";
}

// Blocks until an event arrives, then reads the item id at once, while it still belongs to that
// event.
Event NextEvent() {
  const int number = Toolkit().WaitForEvent();
  return {number, number == kMenuEvent ? Toolkit().EventMenuItemId() : 0};
}

// Looks items up by the id stored on the action, so the order in the menu does not matter. The
// menu must have been built first; an unknown id gives null.
QAction* ActionWithId(MenuItemId id) {
  auto* menu = dynamic_cast<QtPlatformMenu*>(Toolkit().NativeMenu(kMenu));
  for (QAction* action : menu->Native()->actions()) {
    if (action->property("qozvar_id").toLongLong() == id) return action;
  }
  return nullptr;
}

// Triggers and posts happen before the wait, as they would while the program was busy.
struct MergeCase {
  const char* name;
  std::vector<std::pair<char, int>> steps;  // 't' triggers item id, 'p' posts a number
  std::vector<Event> expected;
};

// A choice is dropped only if the newest queued entry is the same choice. With 2000, 2001, 2000
// the last entry is 2001 when the second 2000 arrives, so all three stay. Posted events are not
// merged, even when equal.
TEST(QtEvents, MergesARepeatedChoiceOnlyWhileItIsLastInTheQueue) {
  Toolkit().NewPopupMenu(kMenu);
  Toolkit().AppendMenuItem(2000, "1920x1080");
  Toolkit().AppendMenuItem(2001, "1280x720");
  Toolkit().AppendMenuItem(2, "Start at Login");
  // Triggering a checkable action would normally toggle it, so this item starts checked to show
  // that a click leaves the mark alone.
  Toolkit().SetMenuItemChecked(kMenu, 2, true);
  const MergeCase cases[] = {
      {"repeat", {{'t', 2000}, {'t', 2000}}, {{kMenuEvent, 2000}}},
      {"interleaved",
       {{'t', 2000}, {'t', 2001}, {'t', 2000}},
       {{kMenuEvent, 2000}, {kMenuEvent, 2001}, {kMenuEvent, 2000}}},
      {"posted between",
       {{'t', 2000}, {'p', kDisplaysChangedEvent}, {'t', 2000}},
       {{kMenuEvent, 2000}, {kDisplaysChangedEvent, 0}, {kMenuEvent, 2000}}},
      {"posted twice",
       {{'p', kDisplaysChangedEvent}, {'p', kDisplaysChangedEvent}},
       {{kDisplaysChangedEvent, 0}, {kDisplaysChangedEvent, 0}}},
      {"checked item", {{'t', 2}}, {{kMenuEvent, 2}}},
  };
  for (const MergeCase& c : cases) {
    for (const auto& [kind, value] : c.steps) {
      if (kind == 't') {
        ActionWithId(value)->trigger();
      } else {
        Toolkit().PostAppEvent(value);
      }
    }
    std::vector<Event> got;
    // Waits exactly as often as events are expected. An entry too many would stay queued and turn
    // up first in the next case.
    for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(NextEvent());
    EXPECT_EQ(got, c.expected) << c.name;
  }
  EXPECT_TRUE(ActionWithId(2)->isChecked()) << "a click leaves the checkmark to the program";
  Toolkit().ReleaseMenu(kMenu);
}

TEST(QtEvents, PostFromInsideTheLoopWakesTheWait) {
  // The queued connection delays the post until the loop dispatches it, so it happens during the
  // wait below and not before it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { Toolkit().PostAppEvent(kDisplaysChangedEvent); },
      Qt::QueuedConnection);
  EXPECT_EQ(NextEvent(), (Event{kDisplaysChangedEvent, 0}));
}

TEST(QtEvents, PostJustBeforeTheLoopSleepsWakesTheWait) {
  // The hook outlives the test, so it owns its flag.
  auto posted = std::make_shared<bool>(false);
  Toolkit().OnAboutToBlock([posted] {
    // The hook can run again whenever the loop is about to sleep. The exchange lets the first call
    // post and makes later ones return at once, so later tests get no stray events.
    if (std::exchange(*posted, true)) return;
    Toolkit().PostAppEvent(kDisplaysChangedEvent);
  });
  EXPECT_EQ(NextEvent(), (Event{kDisplaysChangedEvent, 0}));
  EXPECT_TRUE(*posted);
}

TEST(QtEvents, WatchedDescriptorIsServedByTheLoop) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The descriptor is copied into the callback, since the array is local to this test. Reading the
  // byte also empties the pipe, so the descriptor stops being ready and the callback is not called
  // again for it.
  Toolkit().WatchFileDescriptor(fds[0], [fd = fds[0]] {
    char byte;
    if (read(fd, &byte, 1) == 1) Toolkit().PostAppEvent(kDisplaysChangedEvent);
  });
  // Written before the loop runs: the byte stays in the pipe until the wait notices it.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(NextEvent(), (Event{kDisplaysChangedEvent, 0}));
}

class QtQuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QtQuitSignal, BecomesTheSystemQuitRequest) {
  // By default each of these signals ends the process, so the toolkit's handling has to be in
  // place by now. The signal is raised before the wait, and the request must still be there when
  // the wait begins.
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_EQ(NextEvent(), (Event{kMenuEvent, kSystemQuitRequestId}));
  ProcessQtEvents();
}

INSTANTIATE_TEST_SUITE_P(TermIntAndHup, QtQuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The session's end reaches the program as Qt's Quit event.
TEST(QtEvents, TheSessionsEndBecomesTheSystemQuitRequest) {
  QEvent quit(QEvent::Quit);
  // sendEvent delivers directly, before it returns, so the request is already pending when the
  // wait starts.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
  EXPECT_EQ(NextEvent(), (Event{kMenuEvent, kSystemQuitRequestId}));
}

// Standard error a pipe whose reader has gone: a warning must not end the program.
TEST(QtEvents, AWriteToAPipeNobodyReadsFailsInsteadOfEndingTheProgram) {
  // Called only for its effect: the toolkit has to exist before the write, as SIGPIPE would
  // otherwise end the process by default.
  Toolkit();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the only read end closed, a write raises SIGPIPE, and fails with EPIPE if the signal does
  // not end the process.
  close(fds[0]);
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

}  // namespace
}  // namespace qozvar
