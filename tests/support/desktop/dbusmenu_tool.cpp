// Reads or drives the menu of the tray item registered with the session bus's watcher.
//
// Usage: qozvar-dbusmenu wait SECONDS      wait until an item with a menu is registered
//        qozvar-dbusmenu text | json       print the menu tree
//        qozvar-dbusmenu click LABEL/PATH  choose the item found by its labels, e.g.
//                                          "DUMMY1/1280x720 - Native @ 60 Hz"
// Exit status 0 on success, 1 when the item or the menu entry is missing, 2 on wrong usage.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdio>

#include "dbus_menu.h"

namespace {

using qozvar::desktop::MenuAddress;

int Usage() {
  std::fprintf(stderr, "usage: qozvar-dbusmenu wait SECONDS | text | json | click LABEL/PATH\n");
  return 2;
}

int Wait(const QDBusConnection& bus, int seconds) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!qozvar::desktop::FindRegisteredMenu(bus)) {
    if (deadline.hasExpired()) {
      std::fprintf(stderr, "qozvar-dbusmenu: no tray item after %d s\n", seconds);
      return 1;
    }
    QThread::msleep(50);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Usage();
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "qozvar-dbusmenu: no session bus\n");
    return 1;
  }
  const QString& command = args.first();
  if (command == "wait" && args.size() == 2) return Wait(bus, args[1].toInt());

  const std::optional<MenuAddress> address = qozvar::desktop::FindRegisteredMenu(bus);
  if (!address) {
    std::fprintf(stderr, "qozvar-dbusmenu: no tray item with a menu\n");
    return 1;
  }
  const auto menu = qozvar::desktop::FetchMenu(bus, *address);
  if (!menu) {
    std::fprintf(stderr, "qozvar-dbusmenu: the menu cannot be read\n");
    return 1;
  }
  if (command == "text" || command == "json") {
    const QString out =
        command == "text" ? qozvar::desktop::MenuToText(*menu) : qozvar::desktop::MenuToJson(*menu);
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
  }
  if (command == "click" && args.size() == 2) {
    const auto* item = qozvar::desktop::FindByLabelPath(*menu, args[1].split('/'));
    if (item == nullptr) {
      std::fprintf(stderr, "qozvar-dbusmenu: no item %s\n", qPrintable(args[1]));
      return 1;
    }
    return qozvar::desktop::ClickItem(bus, *address, item->id) ? 0 : 1;
  }
  return Usage();
}
