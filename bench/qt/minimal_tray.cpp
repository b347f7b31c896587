// The reference a tray utility is compared with: one QSystemTrayIcon and nothing else, its menu
// exported by Qt's own dbusmenu code. Its start-up time and idle footprint are the floor for
// qoz-var's. By default the menu has one item; with --menu FILE it has the tree FILE describes,
// so that opening the same menu can be compared.
//
// Usage: minimal_tray [--menu FILE]
//   FILE: one line per item, two spaces of indent per level, then a kind ('-' separator,
//   '>' submenu, 'x' checked, 'o' unchecked, '.' plain), '1' or '0' for enabled, 'i' or '_'
//   for an icon, a space and the label.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <vector>

namespace {

QIcon SquareIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.fillRect(2, 2, 12, 12, Qt::black);
  return QIcon(pixmap);
}

// Adds FILE's tree to `root`; false when it cannot be read or a line is malformed.
bool AddTree(const QString& path, QMenu& root, const QIcon& icon) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&file);
  std::vector<QMenu*> levels{&root};
  QMenu* last_submenu = nullptr;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const qsizetype depth = indent / 2;
    if (line.size() < indent + 4) return false;
    if (depth + 1 > static_cast<qsizetype>(levels.size())) {
      if (last_submenu == nullptr) return false;
      levels.push_back(last_submenu);
    }
    levels.resize(depth + 1);
    QMenu* parent = levels.back();
    const QChar kind = line[indent];
    const bool enabled = line[indent + 1] == '1';
    const bool with_icon = line[indent + 2] == 'i';
    const QString label = line.mid(indent + 4);
    QAction* action = nullptr;
    if (kind == '-') {
      action = parent->addSeparator();
    } else if (kind == '>') {
      last_submenu = parent->addMenu(label);
      action = last_submenu->menuAction();
    } else {
      action = parent->addAction(label);
      action->setCheckable(kind == 'x' || kind == 'o');
      action->setChecked(kind == 'x');
    }
    action->setEnabled(enabled);
    if (with_icon) action->setIcon(icon);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const QIcon icon = SquareIcon();
  QMenu menu;
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "--menu") {
    if (!AddTree(args[2], menu, icon)) return 1;
  } else {
    QObject::connect(menu.addAction("Quit"), &QAction::triggered, &app, &QApplication::quit);
  }
  QSystemTrayIcon tray(icon);
  tray.setContextMenu(&menu);
  tray.show();
  return app.exec();
}
