// A QMenu served over D-Bus as com.canonical.dbusmenu, so that a tray host draws it itself:
// titles, enabled state, checkmarks, separators, submenus, symbols (icon-data) and shortcuts. Every
// change is announced with LayoutUpdated and a new revision; an id of an item that has gone since
// is answered as an empty, inert item, never with another item's.
#pragma once

#include <QAction>
#include <QDBusContext>
#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <utility>

#include "platform/qt/qt_dbus_types.h"

namespace qozvar {

// The property of an action whose icon is a template image: hosts get it in kTrayTemplateColour,
// since they draw menus in colours of their own, light on dark or dark on light.
inline constexpr const char* kTemplateIconProperty = "qozvar_template_icon";
// A template image's colour in a host's menu, whose background the program cannot know: the grey
// of middle lightness that keeps a contrast above 3:1 against backgrounds from black to #353535
// and from #e4e4e4 to white, so a symbol reads in dark and light menus that do not recolour it.
// (The status icon's own pixmap has an outline instead: OutlinedForAnyBackground.)
inline constexpr QRgb kTrayTemplateColour = 0xff808080;

class QtDBusMenu final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // Serves the actions of `root` (which outlives this object).
  explicit QtDBusMenu(QMenu& root);

  // The folders that hold icons by name, for hosts that look there.
  void SetIconThemePath(const QStringList& folders) { icon_theme_path_ = folders; }
  // Whether items carry their key shortcuts (they do unless told otherwise).
  void SetShowsShortcuts(bool shows) { shows_shortcuts_ = shows; }
  // The root's items were replaced or changed: hosts are told to read the layout again.
  void Changed();

  uint Version() const { return 4; }
  QString TextDirection() const;
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return icon_theme_path_; }

 public slots:
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 qozvar::DBusMenuLayout& layout);
  QList<qozvar::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                           const QStringList& propertyNames);
  QDBusVariant GetProperty(int id, const QString& name);
  void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
  QList<int> EventGroup(const QList<qozvar::DBusMenuEvent>& events);
  bool AboutToShow(int id);
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

 signals:
  void LayoutUpdated(uint revision, int parent);

 private:
  // The id of `action`, given when it is first served and never handed to another action.
  int IdOf(QAction* action);
  // The live action with that id; null for the root (0) and for ids that have gone.
  QAction* ActionOf(int id) const;
  bool Knows(int id) const { return id == 0 || ActionOf(id) != nullptr; }
  // The actions below the item with that id: the root's, or a submenu's.
  QList<QAction*> ChildrenOf(int id) const;
  QVariantMap PropertiesOf(int id, const QStringList& wanted);
  DBusMenuLayout LayoutOf(int id, int depth, const QStringList& wanted);
  bool Trigger(int id, const QString& event_id);
  void ForgetGoneActions();
  // An icon's png is kept by the icon's contents and whether it is a template: a rebuild makes
  // new items with the same icons, and hosts read the layout again after every change.
  using IconKey = std::pair<qint64, bool>;
  static IconKey IconKeyOf(const QAction& action);
  QByteArray IconPngOf(const QAction& action);
  // Lets go of the pngs of icons the menu no longer shows.
  void KeepPngsOfShownIcons();

  QMenu& root_;
  QStringList icon_theme_path_;
  bool shows_shortcuts_ = true;
  uint revision_ = 1;
  int next_id_ = 1;
  QHash<QAction*, int> ids_;
  QHash<int, QPointer<QAction>> actions_;
  QHash<IconKey, QByteArray> icon_pngs_;
  // Changes come in bursts (a rebuild, a checkmark); hosts hear of them once.
  QTimer announce_;
};

}  // namespace qozvar
