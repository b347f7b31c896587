/*
 * Turns tray icons, tooltips and menu data into D-Bus arguments and back. The writing and the
 * reading operator of a type must name the same fields in the same order, since that order is the
 * wire signature. Flat structures share two fold-expression helpers, while the menu tree is
 * marshalled by hand because its nodes nest. QtDBus finds the operators through the registration,
 * which has to come first.
 */
#include "platform/qt/qt_dbus_types.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace qozvar {

namespace {

// A D-Bus structure of plain fields, written and read in the same order.
template <typename... Fields>
QDBusArgument& PutStructure(QDBusArgument& argument, const Fields&... fields) {
  argument.beginStructure();
  (argument << ... << fields);
  argument.endStructure();
  return argument;
}

template <typename... Fields>
const QDBusArgument& GetStructure(const QDBusArgument& argument, Fields&... fields) {
  argument.beginStructure();
  (argument >> ... >> fields);
  argument.endStructure();
  return argument;
}

}  // namespace

// Images that are null or cannot be converted are left out, so the result may be shorter than the
// input.
SniPixmaps ToSniPixmaps(const QList<QImage>& images) {
  SniPixmaps pixmaps;
  for (const QImage& image : images) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) continue;
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    // Four bytes a pixel: 22 by 22 takes 1936. The cast comes first so that the product is not
    // computed in int.
    pixmap.argb_bytes.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.argb_bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x) {
        // Puts alpha first whatever the machine's byte order: 0x80FF0000 becomes the bytes 80 FF
        // 00 00.
        qToBigEndian(row[x], out);
        out += 4;
      }
    }
    pixmaps.append(std::move(pixmap));
  }
  return pixmaps;
}

void RegisterTrayDBusTypes() {
  qDBusRegisterMetaType<SniPixmap>();
  qDBusRegisterMetaType<SniPixmaps>();
  qDBusRegisterMetaType<SniToolTip>();
  qDBusRegisterMetaType<DBusMenuLayout>();
  qDBusRegisterMetaType<DBusMenuItemProperties>();
  qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
  // The menu's shortcut property carries this type inside a QVariant, which QtDBus can send only
  // once it is registered.
  qDBusRegisterMetaType<QList<QStringList>>();
  qDBusRegisterMetaType<DBusMenuEvent>();
  qDBusRegisterMetaType<DBusMenuEvents>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
  return PutStructure(argument, pixmap.width, pixmap.height, pixmap.argb_bytes);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
  return GetStructure(argument, pixmap.width, pixmap.height, pixmap.argb_bytes);
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
  return PutStructure(argument, tip.icon_name, tip.icon_pixmaps, tip.title, tip.text);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
  return GetStructure(argument, tip.icon_name, tip.icon_pixmaps, tip.title, tip.text);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
  argument.beginStructure();
  argument << layout.id << layout.properties;
  // The element type is declared up front, so an item without children still sends a valid empty
  // array of variants.
  argument.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const DBusMenuLayout& child : layout.children) {
    // A D-Bus signature cannot describe a structure that contains itself, so each child is wrapped
    // in a variant; sending it runs this operator again, down to the leaves.
    argument << QDBusVariant(QVariant::fromValue(child));
  }
  argument.endArray();
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
  argument.beginStructure();
  argument >> layout.id >> layout.properties;
  argument.beginArray();
  layout.children.clear();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    DBusMenuLayout node;
    // A structure inside a variant arrives as a QDBusArgument still to be read, so this operator
    // runs again for the child's own subtree.
    child.variant().value<QDBusArgument>() >> node;
    layout.children.append(std::move(node));
  }
  argument.endArray();
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
  return PutStructure(argument, item.id, item.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
  return GetStructure(argument, item.id, item.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
  return PutStructure(argument, event.id, event.event, event.data, event.timestamp);
}

// The data field keeps its variant wrapper, so its payload type need not be known here.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
  return GetStructure(argument, event.id, event.event, event.data, event.timestamp);
}

}  // namespace qozvar
