/*
 * Finds a tray item's menu over D-Bus, reads it into a tree of MenuNode values, and clicks or
 * prints its entries. The watcher's item list leads to the item's Menu property, which yields the
 * MenuAddress that the layout and click calls need. Calls block, and a failed lookup or fetch
 * comes back as an empty optional. Searching and printing work on the fetched tree alone, without
 * bus traffic; a click takes an id from that tree.
 */
#include "dbus_menu.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace qozvar::desktop {
namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr int kCallTimeoutMs = 10000;

QDBusMessage CallMenu(const QDBusConnection& bus, const MenuAddress& address, const QString& method,
                      const QVariantList& arguments) {
  return CallMethod(bus, address.service, address.path, kMenuInterface, method, arguments);
}

// layout: struct (int32 id, dict<string, variant> properties, array<variant<layout>> children)
void ReadNode(const QDBusArgument& argument, MenuNode& node) {
  QVariantMap properties;
  // QDBusArgument is read as a forward stream, so the begin, read and end calls must follow the
  // layout's order exactly.
  argument.beginStructure();
  argument >> node.id >> properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    MenuNode child_node;
    // Each child arrives wrapped in a variant; its content is another argument stream of the same
    // shape, which the recursion reads.
    ReadNode(child.variant().value<QDBusArgument>(), child_node);
    node.children.push_back(std::move(child_node));
  }
  argument.endArray();
  argument.endStructure();

  node.label = properties.value("label").toString();
  node.is_separator = properties.value("type").toString() == "separator";
  // A menu may leave out properties that have their default value, so a missing "enabled" or
  // "visible" means true.
  node.enabled = properties.value("enabled", true).toBool();
  node.visible = properties.value("visible", true).toBool();
  // Either sign is enough: an item that has children counts as a submenu even without
  // "children-display".
  node.has_submenu =
      properties.value("children-display").toString() == "submenu" || !node.children.empty();
  node.has_icon = !properties.value("icon-data").toByteArray().isEmpty() ||
                  !properties.value("icon-name").toString().isEmpty();
  // Without a toggle type the state stays -1, not a toggle. With one, a missing "toggle-state"
  // reads as 0, unchecked.
  if (!properties.value("toggle-type").toString().isEmpty()) {
    node.toggle_state = properties.value("toggle-state", 0).toInt();
  }
}

std::optional<MenuNode> GetLayout(const QDBusConnection& bus, const MenuAddress& address) {
  // Parent 0 is the root, depth -1 asks for all levels, and the empty name list asks for all
  // properties.
  const QDBusMessage reply = CallMenu(bus, address, "GetLayout", {0, -1, QStringList()});
  // A good reply holds the layout's revision and then the layout itself, hence two arguments and
  // at(1) below.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
    return std::nullopt;
  }
  MenuNode root;
  ReadNode(reply.arguments().at(1).value<QDBusArgument>(), root);
  return root;
}

// Lists a parent before its descendants, so AboutToShow reaches an outer submenu before the ones
// inside it.
void CollectSubmenuIds(const MenuNode& node, QList<int>& ids) {
  if (node.has_submenu) ids.append(node.id);
  for (const MenuNode& child : node.children) CollectSubmenuIds(child, ids);
}

void AppendText(const MenuNode& node, int depth, QString& out) {
  const QString indent(depth * 2, ' ');
  if (node.is_separator) {
    out += indent + "----\n";
    return;
  }
  QString line = indent;
  // A checked, disabled item at depth 1 comes out as two spaces, then "[x] label (disabled)".
  if (node.toggle_state >= 0) line += node.checked() ? "[x] " : "[ ] ";
  line += node.label;
  if (node.has_submenu) line += " >";
  if (!node.enabled) line += " (disabled)";
  if (node.has_icon) line += " (icon)";
  out += line + "\n";
  for (const MenuNode& child : node.children) AppendText(child, depth + 1, out);
}

QJsonObject ToJson(const MenuNode& node) {
  QJsonObject object;
  if (node.is_separator) {
    object["type"] = "separator";
    return object;
  }
  object["label"] = node.label;
  object["enabled"] = node.enabled;
  if (!node.visible) object["visible"] = false;
  if (node.toggle_state >= 0) object["toggle-state"] = node.toggle_state;
  // Records only that an icon exists, not its bytes or name, so the output stays short.
  if (node.has_icon) object["icon-data"] = true;
  if (node.has_submenu) {
    object["children-display"] = "submenu";
    QJsonArray children;
    for (const MenuNode& child : node.children) children.append(ToJson(child));
    // Written even when empty, so a submenu without entries still differs from a plain item.
    object["children"] = children;
  }
  return object;
}

}  // namespace

QDBusMessage CallMethod(const QDBusConnection& bus, const QString& service, const QString& path,
                        const QString& interface, const QString& method,
                        const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  // QDBus::Block waits without running the event loop. A timeout comes back as an error message,
  // so callers test the reply's type.
  return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

std::optional<QVariant> ReadProperty(const QDBusConnection& bus, const QString& service,
                                     const QString& path, const QString& interface,
                                     const QString& name) {
  const QDBusMessage reply =
      CallMethod(bus, service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  // Get returns its value inside a variant; unwrapping it here hands callers the plain value.
  return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<MenuAddress> FindRegisteredMenu(const QDBusConnection& bus) {
  const std::optional<QVariant> items = ReadProperty(
      bus, kWatcherService, kWatcherPath, kWatcherService, "RegisteredStatusNotifierItems");
  if (!items || items->toStringList().isEmpty()) return std::nullopt;
  // Entries read "bus name" + "object path"; GNOME Shell's AppIndicator extension puts an "@"
  // between the two.
  const QString entry = items->toStringList().first();
  // A bus name cannot contain a slash, so the first one starts the path:
  // ":1.42@/StatusNotifierItem" has it at index 6, giving ":1.42" once the "@" is chopped, and
  // "/StatusNotifierItem".
  const qsizetype slash = entry.indexOf('/');
  // Covers both an entry without a path (-1) and one without a bus name (0).
  if (slash <= 0) return std::nullopt;
  QString service = entry.left(slash);
  if (service.endsWith('@')) service.chop(1);
  const std::optional<QVariant> menu =
      ReadProperty(bus, service, entry.mid(slash), kItemInterface, "Menu");
  if (!menu) return std::nullopt;
  const QString menu_path = menu->value<QDBusObjectPath>().path();
  // An empty path or a bare "/" is taken as an item without a menu.
  if (menu_path.isEmpty() || menu_path == "/") return std::nullopt;
  return MenuAddress{service, menu_path};
}

std::optional<MenuNode> FetchMenu(const QDBusConnection& bus, const MenuAddress& address) {
  const std::optional<MenuNode> first = GetLayout(bus, address);
  if (!first) return std::nullopt;
  // Seeded with the root's id, so the root is told even when it has no entries yet.
  QList<int> submenu_ids{0};
  CollectSubmenuIds(*first, submenu_ids);
  // The replies are ignored: an item that answers with an error still has its layout read.
  for (int id : submenu_ids) CallMenu(bus, address, "AboutToShow", {id});
  // Fetched again because the calls above may have changed the entries; the first tree served only
  // to find the submenus.
  return GetLayout(bus, address);
}

// The result points into root, so it is valid only while that tree lives unchanged. An empty label
// list returns root itself, and a label without a match gives null.
const MenuNode* FindByLabelPath(const MenuNode& root, const QStringList& labels) {
  const MenuNode* node = &root;
  for (const QString& label : labels) {
    const MenuNode* next = nullptr;
    for (const MenuNode& child : node->children) {
      if (!child.is_separator && child.label == label) {
        next = &child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    node = next;
  }
  return node;
}

bool ClickItem(const QDBusConnection& bus, const MenuAddress& address, int id) {
  // The types form the call's signature: the data must be wrapped in QDBusVariant to travel as a
  // variant, and the timestamp must be unsigned.
  const QVariantList arguments{id, QString("clicked"),
                               QVariant::fromValue(QDBusVariant(QVariant(0))),
                               static_cast<uint>(QDateTime::currentSecsSinceEpoch())};
  // True means that the call was answered, not that the chosen action has finished.
  return CallMenu(bus, address, "Event", arguments).type() == QDBusMessage::ReplyMessage;
}

QString MenuToText(const MenuNode& root) {
  QString out;
  // The root is only a container, so printing starts with its children at depth 0.
  for (const MenuNode& child : root.children) AppendText(child, 0, out);
  return out;
}

QString MenuToJson(const MenuNode& root) {
  QJsonArray items;
  for (const MenuNode& child : root.children) items.append(ToJson(child));
  return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Indented));
}

}  // namespace qozvar::desktop
