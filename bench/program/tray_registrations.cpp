/*
 * Turns D-Bus signals into blocking waits. The slots all end in Changed(), and RunUntil spins a
 * local event loop that tests its condition again at each Changed() until it holds or a deadline
 * timer fires. The latest registration sits in last_, where a newer one overwrites it and
 * WaitForRegistration takes it out. One that arrives during another wait is therefore still there
 * for the next call, unless Clear() drops it first.
 */
#include "tray_registrations.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include "processes.h"

namespace qozvar::bench {

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// A menu published without a LayoutUpdated is still found this soon.
constexpr int kMenuRecheckMs = 20;

}  // namespace

TrayRegistrations::TrayRegistrations(QDBusConnection bus) : bus_(std::move(bus)) {
  // The && chain stops at the first refused subscription, so listening_ is true only with all
  // three in place. The empty service and path in the last one match menus of any sender.
  listening_ =
      bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface, "StatusNotifierItemRegistered",
                   this, SLOT(OnRegistered(QString))) &&
      bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                   "StatusNotifierItemUnregistered", this, SLOT(OnUnregistered(QString))) &&
      bus_.connect(QString(), QString(), kMenuInterface, "LayoutUpdated", this,
                   SLOT(OnLayoutUpdated()));
}

void TrayRegistrations::Clear() { last_.reset(); }

void TrayRegistrations::OnRegistered(const QString& entry) {
  last_ = Registration{NowSeconds(), entry};
  emit Changed();
}

void TrayRegistrations::OnUnregistered(const QString&) { emit Changed(); }

void TrayRegistrations::OnLayoutUpdated() { emit Changed(); }

template <typename Done>
bool TrayRegistrations::RunUntil(Done done, double timeout_seconds) {
  // A condition that already holds may bring no further signal, so it is tested before the loop
  // starts.
  if (done()) return true;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  // With loop as context object the connection ends with it, so the captured references cannot be
  // used after this call.
  QObject::connect(this, &TrayRegistrations::Changed, &loop, [&] {
    if (done()) loop.quit();
  });
  deadline.start(static_cast<int>(timeout_seconds * 1000));
  loop.exec();
  // The deadline also quits the loop, so the condition itself decides the result.
  return done();
}

std::optional<Registration> TrayRegistrations::WaitForRegistration(double timeout_seconds) {
  RunUntil([this] { return last_.has_value(); }, timeout_seconds);
  std::optional<Registration> seen = last_;
  // Emptied after the copy, so that one registration answers one wait.
  last_.reset();
  return seen;
}

bool TrayRegistrations::WaitForMenuChange(const std::function<bool()>& done,
                                          double timeout_seconds) {
  QTimer recheck;
  QObject::connect(&recheck, &QTimer::timeout, this, &TrayRegistrations::Changed);
  recheck.start(kMenuRecheckMs);
  return RunUntil(done, timeout_seconds);
}

bool TrayRegistrations::WaitUntilNoItem(double timeout_seconds) {
  // The unregistration signal wakes the loop; the property says when the list is empty.
  return RunUntil([this] { return !WatcherListsItems(); }, timeout_seconds);
}

bool TrayRegistrations::WatcherListsItems() const {
  QDBusInterface watcher(kWatcherService, kWatcherPath, kWatcherInterface, bus_);
  const QVariant items = watcher.property("RegisteredStatusNotifierItems");
  // A property that cannot be read gives an invalid QVariant and so an empty list, which counts as
  // no item.
  return !items.toStringList().isEmpty();
}

pid_t TrayRegistrations::OwnerProcess(const QString& entry) const {
  // ":1.42/StatusNotifierItem" gives ":1.42"; without a slash indexOf returns -1 and left(-1)
  // keeps the whole entry.
  const QString service = entry.left(entry.indexOf('/'));
  const QDBusReply<uint> reply = bus_.interface()->servicePid(service);
  return reply.isValid() ? static_cast<pid_t>(reply.value()) : -1;
}

}  // namespace qozvar::bench
