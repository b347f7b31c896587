// Reads and drives the menu of a tray item the way a desktop shell does: through the
// StatusNotifierWatcher, the item's Menu property and the com.canonical.dbusmenu interface.
// Items are found by their labels, never by dbusmenu id (ids change with every rebuild).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

namespace qozvar::desktop {

struct MenuNode {
  int id = 0;
  QString label;
  bool is_separator = false;
  bool enabled = true;
  bool visible = true;
  bool has_submenu = false;  // children-display "submenu"
  bool has_icon = false;     // icon-data or icon-name present
  int toggle_state = -1;     // 1 checked, 0 unchecked, -1 not a toggle
  std::vector<MenuNode> children;

  bool checked() const { return toggle_state == 1; }
};

// Where the item's menu lives on the bus.
struct MenuAddress {
  QString service;
  QString path;
};

// A blocking method call with the timeout a shell allows (10 s); the reply or the error.
QDBusMessage CallMethod(const QDBusConnection& bus, const QString& service, const QString& path,
                        const QString& interface, const QString& method,
                        const QVariantList& arguments);

// org.freedesktop.DBus.Properties.Get, unwrapped from its variant; nothing when it fails.
std::optional<QVariant> ReadProperty(const QDBusConnection& bus, const QString& service,
                                     const QString& path, const QString& interface,
                                     const QString& name);

// The first item the watcher lists, with its Menu object path; nothing when no item is
// registered or its Menu property cannot be read.
std::optional<MenuAddress> FindRegisteredMenu(const QDBusConnection& bus);

// The whole tree: AboutToShow is sent to the root and to every submenu before the final
// GetLayout, so that a menu that fills itself on opening is read complete. Nothing on failure.
std::optional<MenuNode> FetchMenu(const QDBusConnection& bus, const MenuAddress& address);

// Follows labels from the root ("DUMMY0", "1280x720 - Native @ 60 Hz"); separators are
// skipped. The first match at each level wins.
const MenuNode* FindByLabelPath(const MenuNode& root, const QStringList& labels);

// Sends Event(id, "clicked") as a shell does when the user chooses the item; false when the
// call fails.
bool ClickItem(const QDBusConnection& bus, const MenuAddress& address, int id);

// One line per item, indented by depth: "[x] label", "[ ] label", "----", "label >" for
// submenus, "(disabled)" and "(icon)" marks.
QString MenuToText(const MenuNode& root);
QString MenuToJson(const MenuNode& root);

}  // namespace qozvar::desktop
