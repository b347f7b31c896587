/*
 * Drives a Mutter session by blocking D-Bus calls that share one connection. The constructor
 * creates a remote-desktop session, ties a screen-cast session to it by id, records one monitor
 * and only then starts. Clicks and key presses go to the remote-desktop session, and pointer
 * motion also names the recorded stream. An error reply becomes an exception everywhere except in
 * the destructor, which stops the session and ignores the outcome.
 */
#include "mutter_remote_input.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>
#include <stdexcept>

namespace qozvar::e2e {
namespace {

// This and the screen-cast name each serve as both the bus name and the interface name in the
// calls below.
const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kRemoteDesktopSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString kScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");
constexpr int kCallTimeoutMs = 10000;

// A reply without arguments, or with another type first, yields an empty path instead of an error.
QString PathIn(const QDBusMessage& reply) {
  return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

}  // namespace

// If a step throws, the destructor does not run, so no Stop is sent; ending a session already
// created is then left to the connection's closing.
MutterRemoteInput::MutterRemoteInput(QDBusConnection bus, const QString& connector)
    : bus_(std::move(bus)) {
  session_ = PathIn(Call(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                         kRemoteDesktop, QStringLiteral("CreateSession")));
  // `Properties.Get` wraps its result in a D-Bus variant, hence the extra unwrapping before the
  // string.
  const QString session_id =
      Call(kRemoteDesktop, session_, QStringLiteral("org.freedesktop.DBus.Properties"),
           QStringLiteral("Get"), {kRemoteDesktopSession, QStringLiteral("SessionId")})
          .arguments()
          .value(0)
          .value<QDBusVariant>()
          .variant()
          .toString();
  const QVariantMap tie{{QStringLiteral("remote-desktop-session-id"), session_id}};
  const QString cast = PathIn(Call(kScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
                                   kScreenCast, QStringLiteral("CreateSession"), {tie}));
  stream_ = PathIn(Call(kScreenCast, cast, kScreenCast + QStringLiteral(".Session"),
                        QStringLiteral("RecordMonitor"), {connector, QVariantMap{}}));
  // Comes last, when the stream is already recorded; the cast session gets no start call of its
  // own.
  CallSession(QStringLiteral("Start"), {});
}

MutterRemoteInput::~MutterRemoteInput() {
  // Ends the stream too; a shell that has gone already answers nothing, which is fine here.
  bus_.call(QDBusMessage::createMethodCall(kRemoteDesktop, session_, kRemoteDesktopSession,
                                           QStringLiteral("Stop")),
            QDBus::Block, kCallTimeoutMs);
}

// Motion goes first because the button calls carry no position. The coordinates are cast to double
// since the D-Bus type follows the C++ type, and an int would be sent as an integer.
void MutterRemoteInput::Click(QPoint at, int button) {
  CallSession(QStringLiteral("NotifyPointerMotionAbsolute"),
              {stream_, static_cast<double>(at.x()), static_cast<double>(at.y())});
  CallSession(QStringLiteral("NotifyPointerButton"), {button, true});
  CallSession(QStringLiteral("NotifyPointerButton"), {button, false});
}

void MutterRemoteInput::PressKey(unsigned keysym) {
  CallSession(QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
  CallSession(QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
}

QDBusMessage MutterRemoteInput::CallSession(const QString& method, const QVariantList& arguments) {
  return Call(kRemoteDesktop, session_, kRemoteDesktopSession, method, arguments);
}

// Waits up to 10000 ms for the reply. A timeout also arrives as an error message, so it throws
// too, with the method's name in front of the text.
QDBusMessage MutterRemoteInput::Call(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    throw std::runtime_error((method + ": " + reply.errorMessage()).toStdString());
  }
  return reply;
}

}  // namespace qozvar::e2e
