// The structures that StatusNotifierItem and com.canonical.dbusmenu send over D-Bus, with their
// QtDBus marshalling. Register them once (RegisterTrayDBusTypes) before the first call or export.
#pragma once

#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace qozvar {

// One size of an icon: width, height and ARGB32 pixels, bytes in network order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb_bytes;
};
using SniPixmaps = QList<SniPixmap>;

// (s icon name, a(iiay) icon pixmaps, s title, s text)
struct SniToolTip {
  QString icon_name;
  SniPixmaps icon_pixmaps;
  QString title;
  QString text;
};

// A menu node as GetLayout returns it: (i id, a{sv} properties, av children).
struct DBusMenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<DBusMenuLayout> children;
};

// One item's properties as GetGroupProperties returns them: (i id, a{sv} properties).
struct DBusMenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// One element of EventGroup: (i id, s event, v data, u timestamp).
struct DBusMenuEvent {
  int id = 0;
  QString event;
  QDBusVariant data;
  uint timestamp = 0;
};
using DBusMenuEvents = QList<DBusMenuEvent>;

// The image in the sizes hosts pick from.
SniPixmaps ToSniPixmaps(const QList<QImage>& images);

void RegisterTrayDBusTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

}  // namespace qozvar

Q_DECLARE_METATYPE(qozvar::SniPixmap)
Q_DECLARE_METATYPE(qozvar::SniToolTip)
Q_DECLARE_METATYPE(qozvar::DBusMenuLayout)
Q_DECLARE_METATYPE(qozvar::DBusMenuItemProperties)
Q_DECLARE_METATYPE(qozvar::DBusMenuEvent)
