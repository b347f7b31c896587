// Follows the StatusNotifierItem watcher of the session bus: when an item registers and when
// it goes, with the time each registration was seen; and every dbusmenu's LayoutUpdated, the
// moment a menu may have become complete.
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace qozvar::bench {

struct Registration {
  double seen_seconds = 0;  // NowSeconds() when the watcher announced it
  QString entry;            // bus name followed by object path
};

class TrayRegistrations : public QObject {
  Q_OBJECT

 public:
  // False from Listening() when the watcher's signals cannot be subscribed to.
  explicit TrayRegistrations(QDBusConnection bus);
  bool Listening() const { return listening_; }

  // Forgets what was seen so far.
  void Clear();
  // Runs the event loop until the next registration; nullopt after `timeout_seconds`.
  std::optional<Registration> WaitForRegistration(double timeout_seconds);
  // Runs the event loop until the watcher lists no item; false after `timeout_seconds`.
  bool WaitUntilNoItem(double timeout_seconds);
  // Runs the event loop until `done` holds, checking it at each menu change and every few
  // milliseconds; false after `timeout_seconds`.
  bool WaitForMenuChange(const std::function<bool()>& done, double timeout_seconds);
  // The process that owns an entry's bus name; -1 when the bus does not say.
  pid_t OwnerProcess(const QString& entry) const;

 signals:
  void Changed();

 private slots:
  void OnRegistered(const QString& entry);
  void OnUnregistered(const QString& entry);
  void OnLayoutUpdated();

 private:
  bool WatcherListsItems() const;
  // Runs the loop until `done` holds or the time is up; returns `done()`.
  template <typename Done>
  bool RunUntil(Done done, double timeout_seconds);

  QDBusConnection bus_;
  bool listening_ = false;
  std::optional<Registration> last_;
};

}  // namespace qozvar::bench
