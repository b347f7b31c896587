#include "platform/qt/qt_dbus_menu.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSet>

#include "platform/qt/qt_images.h"

namespace qozvar {

namespace {

constexpr int kIconPixels = 16;

// dbusmenu labels mark a mnemonic with "_"; our titles have none, so each "_" is doubled.
QString LabelOf(const QAction& action) {
  QString label = action.text();
  label.replace(QLatin1Char('_'), QStringLiteral("__"));
  return label;
}

// [["Control", "Q"]]: the modifiers, then the key, as dbusmenu names them.
QList<QStringList> ShortcutOf(const QAction& action) {
  const QKeySequence sequence = action.shortcut();
  if (sequence.isEmpty()) return {};
  const QKeyCombination combination = sequence[0];
  QStringList keys;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  if (modifiers & Qt::ControlModifier) keys << QStringLiteral("Control");
  if (modifiers & Qt::AltModifier) keys << QStringLiteral("Alt");
  if (modifiers & Qt::ShiftModifier) keys << QStringLiteral("Shift");
  if (modifiers & Qt::MetaModifier) keys << QStringLiteral("Super");
  keys << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
  return {keys};
}

// Hosts find no symbol by the name of ours in their menus' icon theme (LXQt shows none), so
// each goes as pixels.
QByteArray PngOf(const QAction& action) {
  QImage image = action.icon().pixmap(QSize(kIconPixels, kIconPixels)).toImage();
  if (action.property(kTemplateIconProperty).toBool()) {
    image = TintedToColour(image, QColor::fromRgba(kTrayTemplateColour));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

QtDBusMenu::QtDBusMenu(QMenu& root) : root_(root) {
  announce_.setSingleShot(true);
  announce_.setInterval(0);
  // Tidying once a burst is over is enough: an id of a gone action already answers as gone, and
  // a png is made again when asked for.
  connect(&announce_, &QTimer::timeout, this, [this] {
    ForgetGoneActions();
    KeepPngsOfShownIcons();
    emit LayoutUpdated(revision_, 0);
  });
}

QString QtDBusMenu::TextDirection() const {
  return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                               : QStringLiteral("ltr");
}

void QtDBusMenu::Changed() {
  ++revision_;
  announce_.start();
}

int QtDBusMenu::IdOf(QAction* action) {
  const auto found = ids_.constFind(action);
  if (found != ids_.constEnd() && actions_.value(*found) == action) return *found;
  const int id = next_id_++;
  ids_.insert(action, id);
  actions_.insert(id, action);
  // A checkmark or a title may change without a rebuild (Start at Login).
  connect(action, &QAction::changed, this, &QtDBusMenu::Changed, Qt::UniqueConnection);
  return id;
}

QAction* QtDBusMenu::ActionOf(int id) const { return actions_.value(id).data(); }

QList<QAction*> QtDBusMenu::ChildrenOf(int id) const {
  if (id == 0) return root_.actions();
  QAction* action = ActionOf(id);
  if (action == nullptr || action->menu() == nullptr) return {};
  return action->menu()->actions();
}

void QtDBusMenu::ForgetGoneActions() {
  actions_.removeIf([](const auto& entry) { return entry.value().isNull(); });
  ids_.removeIf([this](const auto& entry) { return !actions_.contains(entry.value()); });
}

QtDBusMenu::IconKey QtDBusMenu::IconKeyOf(const QAction& action) {
  return {action.icon().cacheKey(), action.property(kTemplateIconProperty).toBool()};
}

QByteArray QtDBusMenu::IconPngOf(const QAction& action) {
  if (action.icon().isNull()) return {};
  const IconKey key = IconKeyOf(action);
  if (const auto found = icon_pngs_.constFind(key); found != icon_pngs_.constEnd()) return *found;
  return *icon_pngs_.insert(key, PngOf(action));
}

void QtDBusMenu::KeepPngsOfShownIcons() {
  QHash<IconKey, QByteArray> kept;
  QList<QAction*> pending = root_.actions();
  QSet<const QMenu*> seen{&root_};
  while (!pending.isEmpty()) {
    const QAction* action = pending.takeLast();
    const IconKey key = IconKeyOf(*action);
    if (const auto found = icon_pngs_.constFind(key); found != icon_pngs_.constEnd()) {
      kept.insert(key, *found);
    }
    if (const QMenu* submenu = action->menu(); submenu != nullptr && !seen.contains(submenu)) {
      seen.insert(submenu);
      pending.append(submenu->actions());
    }
  }
  icon_pngs_.swap(kept);
}

QVariantMap QtDBusMenu::PropertiesOf(int id, const QStringList& wanted) {
  QVariantMap properties;
  if (id == 0) {
    properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  } else if (QAction* action = ActionOf(id)) {
    if (action->isSeparator()) {
      properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
      properties.insert(QStringLiteral("label"), LabelOf(*action));
    }
    if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
    if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
    if (action->isCheckable()) {
      properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
      properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (action->menu() != nullptr) {
      properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (const QByteArray png = IconPngOf(*action); !png.isEmpty()) {
      properties.insert(QStringLiteral("icon-data"), png);
    }
    if (const QList<QStringList> shortcut =
            shows_shortcuts_ ? ShortcutOf(*action) : QList<QStringList>{};
        !shortcut.isEmpty()) {
      properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
    }
  }
  if (wanted.isEmpty()) return properties;
  for (auto it = properties.begin(); it != properties.end();) {
    if (wanted.contains(it.key())) {
      ++it;
    } else {
      it = properties.erase(it);
    }
  }
  return properties;
}

DBusMenuLayout QtDBusMenu::LayoutOf(int id, int depth, const QStringList& wanted) {
  DBusMenuLayout layout{id, PropertiesOf(id, wanted), {}};
  if (depth == 0) return layout;
  for (QAction* child : ChildrenOf(id)) {
    layout.children.append(LayoutOf(IdOf(child), depth < 0 ? -1 : depth - 1, wanted));
  }
  return layout;
}

uint QtDBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                           DBusMenuLayout& layout) {
  // A host may still ask for a submenu of the layout before the last change: it gets an empty
  // item under that id and reads the new layout once it hears of it.
  layout = LayoutOf(parentId, Knows(parentId) ? recursionDepth : 0, propertyNames);
  return revision_;
}

DBusMenuItemPropertiesList QtDBusMenu::GetGroupProperties(const QList<int>& ids,
                                                          const QStringList& propertyNames) {
  DBusMenuItemPropertiesList answer;
  for (int id : ids) {
    if (Knows(id)) answer.append({id, PropertiesOf(id, propertyNames)});
  }
  return answer;
}

QDBusVariant QtDBusMenu::GetProperty(int id, const QString& name) {
  const QVariantMap properties = PropertiesOf(id, {name});
  if (!Knows(id) || !properties.contains(name)) {
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("No property %1 on item %2").arg(name).arg(id));
    return {};
  }
  return QDBusVariant(properties.value(name));
}

bool QtDBusMenu::Trigger(int id, const QString& event_id) {
  QAction* action = ActionOf(id);
  if (action == nullptr) return id == 0;
  if (event_id == QLatin1String("clicked") && action->isEnabled() && action->menu() == nullptr &&
      !action->isSeparator()) {
    action->trigger();
  }
  return true;
}

void QtDBusMenu::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                       uint /*timestamp*/) {
  // A click on an item that a rebuild has removed does nothing: its id is never reused.
  Trigger(id, eventId);
}

QList<int> QtDBusMenu::EventGroup(const DBusMenuEvents& events) {
  QList<int> errors;
  for (const DBusMenuEvent& event : events) {
    if (!Trigger(event.id, event.event)) errors.append(event.id);
  }
  return errors;
}

// The menu is complete before anyone opens it.
bool QtDBusMenu::AboutToShow(int /*id*/) { return false; }

QList<int> QtDBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
  for (int id : ids) {
    if (!Knows(id)) idErrors.append(id);
  }
  return {};
}

}  // namespace qozvar
