// The reference a tray utility is compared with: one QSystemTrayIcon with a one-item menu and
// nothing else. Its start-up time and idle footprint are the floor for qoz-var's.

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

QIcon SquareIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.fillRect(2, 2, 12, 12, Qt::black);
  return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  QMenu menu;
  QObject::connect(menu.addAction("Quit"), &QAction::triggered, &app, &QApplication::quit);
  QSystemTrayIcon icon(SquareIcon());
  icon.setContextMenu(&menu);
  icon.show();
  return app.exec();
}
