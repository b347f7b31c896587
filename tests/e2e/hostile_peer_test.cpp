// A bus peer that floods the tray's command interface with calls and never reads the answers:
// the menu stays answered while it floods, and the tray gives the memory back once it has left.

#include <QDBusPendingCall>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "e2e_fixture.h"
#include "resident_size.h"
#include "unread_call_flood.h"

namespace qozvar::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kUnreadCalls = 100'000;
// The calls of one caller that the tray lets wait at once.
constexpr int kMaxWaitingCalls = 8;
// How long a shell may wait for the menu whatever one peer does, in 95 of 100 rounds...
constexpr milliseconds kMenuBound{100};
// ...and in every round: a few beyond the first bound are a busy test machine's scheduling, a
// queue ahead of the menu's answers holds them for seconds.
constexpr milliseconds kMenuBoundOnABusyMachine{250};
// What the tray may keep of the flood once the peer has left.
constexpr long kKeptKib = 8 * 1024;

// Resident memory of a process in KiB, 0 when it cannot be read.
long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// The longest wait of a shell's menu traffic: the layout, the opening of the menu and the item's
// title, each timed alone; a call that fails counts as a wait without end.
milliseconds TimeMenuTraffic(const QDBusConnection& bus, const desktop::MenuAddress& menu) {
  const std::function<bool()> calls[] = {
      [&] {
        return desktop::CallMethod(bus, menu.service, menu.path, "com.canonical.dbusmenu",
                                   "GetLayout", {0, -1, QStringList()})
                   .type() == QDBusMessage::ReplyMessage;
      },
      [&] {
        return desktop::CallMethod(bus, menu.service, menu.path, "com.canonical.dbusmenu",
                                   "AboutToShow", {0})
                   .type() == QDBusMessage::ReplyMessage;
      },
      [&] {
        return desktop::ReadProperty(bus, menu.service, "/StatusNotifierItem",
                                     "org.kde.StatusNotifierItem", "Title")
            .has_value();
      },
  };
  milliseconds longest{0};
  for (const std::function<bool()>& call : calls) {
    const auto start = steady_clock::now();
    if (!call()) return milliseconds::max();
    longest =
        std::max(longest, std::chrono::duration_cast<milliseconds>(steady_clock::now() - start));
  }
  return longest;
}

TEST_F(EndToEnd, AFloodOfUnreadCommandCallsLeavesTheMenuAnsweredAndTheMemoryGivenBack) {
  StartDesktop();
  Launch();
  const std::optional<desktop::MenuAddress> menu = desktop::FindRegisteredMenu(*bus_);
  ASSERT_TRUE(menu);
  for (int i = 0; i < 3; ++i) TimeMenuTraffic(*bus_, *menu);
  const long rss_before = ResidentKib(program_->pid());

  UnreadCallFlood flood(desktop_->environment().at("DBUS_SESSION_BUS_ADDRESS"));
  ASSERT_TRUE(flood.connected());
  std::atomic<bool> sending = true;
  int sent = 0;
  std::thread sender([&] {
    sent = flood.Send({"com.tamo.QozVar", "/com/tamo/QozVar", "com.tamo.QozVar1", "List"},
                      kUnreadCalls);
    sending = false;
  });
  // While it sends and for three seconds more, with the peer still on the bus.
  std::vector<milliseconds> waits;
  long rss_peak = rss_before;
  auto quiet_since = steady_clock::now();
  while (sending || steady_clock::now() - quiet_since < std::chrono::seconds(3)) {
    if (sending) quiet_since = steady_clock::now();
    waits.push_back(TimeMenuTraffic(*bus_, *menu));
    rss_peak = std::max(rss_peak, ResidentKib(program_->pid()));
    std::this_thread::sleep_for(milliseconds(20));
  }
  sender.join();
  ASSERT_EQ(sent, kUnreadCalls);
  // Another caller is served while the peer stays.
  const CommandResult listed = RunCommand({ProgramUnderTest(), "list"}, desktop_->environment());
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  flood.Leave();

  long rss_after = 0;
  WaitUntil(
      [&] {
        rss_after = ResidentKib(program_->pid());
        return !kResidentSizeTells || rss_after < rss_before + kKeptKib;
      },
      std::chrono::seconds(15));
  std::sort(waits.begin(), waits.end());
  std::cout << "menu traffic under the flood: " << waits.size() << " rounds, median "
            << waits[waits.size() / 2].count() << " ms, 95th percentile "
            << waits[waits.size() * 95 / 100].count() << " ms, longest " << waits.back().count()
            << " ms; RSS " << rss_before / 1024 << " MiB before, " << rss_peak / 1024
            << " MiB at most, " << rss_after / 1024 << " MiB after\n";
  EXPECT_LE(waits[waits.size() * 95 / 100], kMenuBound);
  EXPECT_LE(waits.back(), kMenuBoundOnABusyMachine);
  if (kResidentSizeTells) {
    EXPECT_LT(rss_after, rss_before + kKeptKib);
  }
}

// One connection sends many calls at once without waiting: the tray takes as many as may wait
// and refuses the rest at once with LimitsExceeded; a call of a form the interface does not
// declare is refused by name.
TEST_F(EndToEnd, CallsPastACallersBudgetAreRefusedAtOnce) {
  StartDesktop();
  Launch();
  std::vector<QDBusPendingCall> calls;
  for (int i = 0; i < 3 * kMaxWaitingCalls; ++i) {
    calls.push_back(bus_->asyncCall(QDBusMessage::createMethodCall(
        "com.tamo.QozVar", "/com/tamo/QozVar", "com.tamo.QozVar1", "List")));
  }
  int answered = 0;
  int refused = 0;
  for (QDBusPendingCall& call : calls) {
    call.waitForFinished();
    if (!call.isError()) {
      ++answered;
    } else if (call.error().type() == QDBusError::LimitsExceeded) {
      ++refused;
    }
  }
  EXPECT_GE(answered, kMaxWaitingCalls);
  EXPECT_GE(refused, kMaxWaitingCalls);
  EXPECT_EQ(answered + refused, 3 * kMaxWaitingCalls);

  QDBusMessage one_argument = QDBusMessage::createMethodCall("com.tamo.QozVar", "/com/tamo/QozVar",
                                                             "com.tamo.QozVar1", "SetMode");
  one_argument << QString("DUMMY1");
  EXPECT_EQ(bus_->call(one_argument).errorName().toStdString(),
            "org.freedesktop.DBus.Error.UnknownMethod");
}

}  // namespace
}  // namespace qozvar::e2e
