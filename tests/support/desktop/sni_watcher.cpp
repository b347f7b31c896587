// A StatusNotifierItem watcher for the private test desktop: it owns
// org.kde.StatusNotifierWatcher on the session bus, keeps the list of registered items and claims
// that a host is present, so that Qt's tray icon registers over D-Bus instead of XEmbed.
//
// Usage: qozvar-sni-watcher   (uses DBUS_SESSION_BUS_ADDRESS; runs until SIGTERM)

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>
#include <QStringList>
#include <csignal>
#include <cstdio>

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kDefaultItemPath = "/StatusNotifierItem";

// Exported with ExportAllContents, so that the properties show in the introspection data: Qt's
// tray reads IsStatusNotifierHostRegistered through an introspecting interface.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  explicit StatusNotifierWatcher(const QDBusConnection& connection)
      : owners_(QString(), connection, QDBusServiceWatcher::WatchForUnregistration) {
    connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this,
            &StatusNotifierWatcher::ForgetService);
  }

  QStringList RegisteredStatusNotifierItems() const { return items_; }
  bool IsStatusNotifierHostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }

 public slots:
  // The argument is a bus name (the item lives at /StatusNotifierItem) or an object path of the
  // caller; entries are kept as bus name followed by object path.
  void RegisterStatusNotifierItem(const QString& service_or_path) {
    const QString sender = message().service();
    const bool is_path = service_or_path.startsWith('/');
    const QString service = is_path ? sender : service_or_path;
    const QString path = is_path ? service_or_path : QString::fromLatin1(kDefaultItemPath);
    const QString entry = service + path;
    if (service.isEmpty() || items_.contains(entry)) return;
    items_.append(entry);
    owners_.addWatchedService(service);
    emit StatusNotifierItemRegistered(entry);
  }

  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& entry);
  void StatusNotifierItemUnregistered(const QString& entry);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  void ForgetService(const QString& service) {
    owners_.removeWatchedService(service);
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
      const QString entry = items_[i];
      if (entry.left(entry.indexOf('/')) != service) continue;
      items_.removeAt(i);
      emit StatusNotifierItemUnregistered(entry);
    }
  }

  QStringList items_;
  QDBusServiceWatcher owners_;
};

// SIGTERM ends the event loop through a pipe, so that the watcher leaves the bus cleanly.
int g_signal_pipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (pipe(g_signal_pipe) != 0) return 1;
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);
  QSocketNotifier terminate_notifier(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&terminate_notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "qozvar-sni-watcher: no session bus\n");
    return 1;
  }
  StatusNotifierWatcher watcher(bus);
  if (!bus.registerObject(kWatcherPath, &watcher, QDBusConnection::ExportAllContents)) return 1;
  if (!bus.registerService(kWatcherService)) {
    std::fprintf(stderr, "qozvar-sni-watcher: %s is taken\n", kWatcherService);
    return 1;
  }
  return app.exec();
}

#include "sni_watcher.moc"
