// Pointer and keyboard input into a GNOME Shell (or Mutter) session, given the way a remote
// desktop client gives it: a RemoteDesktop session tied to a screen-cast stream of one monitor,
// since Mutter places absolute pointer motion only in a stream's coordinates.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPoint>
#include <QString>
#include <QVariantList>

namespace qozvar::e2e {

// Linux input event codes of the pointer buttons, and X keysyms.
inline constexpr int kLeftButton = 0x110;
inline constexpr unsigned kKeyDown = 0xff54;
inline constexpr unsigned kKeyRight = 0xff53;
inline constexpr unsigned kKeyReturn = 0xff0d;

class MutterRemoteInput {
 public:
  // Starts the session on `bus` (Mutter ends it when that connection closes), streaming the
  // monitor on `connector`; throws std::runtime_error when Mutter refuses any step.
  MutterRemoteInput(QDBusConnection bus, const QString& connector);
  ~MutterRemoteInput();
  MutterRemoteInput(const MutterRemoteInput&) = delete;
  MutterRemoteInput& operator=(const MutterRemoteInput&) = delete;

  // Moves the pointer there (in the monitor's pixels) and presses and releases the button.
  void Click(QPoint at, int button = kLeftButton);
  void PressKey(unsigned keysym);

 private:
  QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments = {});
  QDBusMessage CallSession(const QString& method, const QVariantList& arguments);

  QDBusConnection bus_;
  QString session_;
  QString stream_;
};

}  // namespace qozvar::e2e
