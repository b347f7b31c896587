#include "platform/qt/qt_exit_guard.h"

#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qozvar {
namespace {

// Qt's warning held back until the program has said its word.
struct HeldMessage {
  QtMsgType type = QtWarningMsg;
  QByteArray file;
  QByteArray function;
  QByteArray category;
  int line = 0;
  QString text;
};

struct Guarded {
  std::function<std::optional<int>()> last_word;
  std::function<bool()> display_system_gone;
  QtMessageHandler previous_handler = nullptr;
  std::optional<std::optional<int>> spoken;  // the last word's status, once it has run
  std::mutex mutex;                          // guards `held`
  std::optional<HeldMessage> held;
};

// What the one guard holds, for Qt's message handler and the exit handler, which take no
// object; null while no guard is there (an exit handler cannot be removed).
Guarded* guarded = nullptr;
bool exit_handler_registered = false;

// Qt's reader thread waits this long for the main thread to end the process; should the main
// thread be stuck, Qt then ends it as it would have.
constexpr auto kLongestHold = std::chrono::seconds(5);

bool OnMainThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

// Qt's own connection, not the display back end's: Qt ends the process once it has failed.
// None while the application is still being made (its platform not yet there) or is gone.
bool QtConnectionBroke() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QPlatformNativeInterface* platform =
      application != nullptr ? QGuiApplication::platformNativeInterface() : nullptr;
  if (platform == nullptr) return false;
  if (const auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>()) {
    return x11->connection() != nullptr && xcb_connection_has_error(x11->connection()) != 0;
  }
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    auto* display = static_cast<wl_display*>(platform->nativeResourceForIntegration("wl_display"));
    return display != nullptr && wl_display_get_error(display) != 0;
  }
  return false;
}

void ShowWithThePreviousHandler(const HeldMessage& message) {
  const QMessageLogContext context(message.file.constData(), message.line,
                                   message.function.constData(), message.category.constData());
  guarded->previous_handler(message.type, context, message.text);
}

// On the main thread: the program's word (once), then Qt's held warning, then the end.
[[noreturn]] void EndTheProcess() {
  if (!guarded->spoken) guarded->spoken = guarded->last_word();
  std::optional<HeldMessage> held;
  {
    const std::lock_guard lock(guarded->mutex);
    held.swap(guarded->held);
  }
  if (held) ShowWithThePreviousHandler(*held);
  std::fflush(nullptr);
  _exit(guarded->spoken->value_or(1));
}

// Qt's reader thread is about to end the process: the main thread ends it instead, as soon as
// it turns its loop or ends its run; this thread waits.
void HoldQtsReader(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  {
    const std::lock_guard lock(guarded->mutex);
    if (!guarded->held) {
      guarded->held = HeldMessage{type,
                                  QByteArray(context.file),
                                  QByteArray(context.function),
                                  QByteArray(context.category),
                                  context.line,
                                  text};
    }
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { EndTheProcess(); }, Qt::QueuedConnection);
  std::mutex never_notified;
  std::unique_lock lock(never_notified);
  std::condition_variable().wait_for(lock, kLongestHold);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (guarded != nullptr && type != QtDebugMsg && type != QtInfoMsg && QtConnectionBroke()) {
    if (!OnMainThread()) {
      HoldQtsReader(type, context, text);
    } else if (!guarded->spoken) {
      guarded->spoken = guarded->last_word();
      guarded->previous_handler(type, context, text);
      if (*guarded->spoken) EndTheProcess();
      return;
    }
  }
  // The handler before ours (Qt's default one, when there was none) shows Qt's message.
  if (guarded != nullptr) guarded->previous_handler(type, context, text);
}

// Status 0 is main's own return, after the guard has gone; any other comes from inside.
void OnExit(int status, void*) {
  if (status == 0 || guarded == nullptr || guarded->spoken || !OnMainThread()) return;
  guarded->spoken = guarded->last_word();
  if (*guarded->spoken) EndTheProcess();
}

}  // namespace

QtExitGuard::QtExitGuard(std::function<std::optional<int>()> last_word,
                         std::function<bool()> display_system_gone) {
  guarded = new Guarded;
  guarded->last_word = std::move(last_word);
  guarded->display_system_gone = std::move(display_system_gone);
  guarded->previous_handler = qInstallMessageHandler(&OnQtMessage);
  if (!exit_handler_registered) exit_handler_registered = on_exit(&OnExit, nullptr) == 0;
}

QtExitGuard::~QtExitGuard() {
  bool held = false;
  {
    const std::lock_guard lock(guarded->mutex);
    held = guarded->held.has_value();
  }
  if (held || guarded->display_system_gone() || QtConnectionBroke()) EndTheProcess();
  qInstallMessageHandler(guarded->previous_handler);
  delete guarded;
  guarded = nullptr;
}

}  // namespace qozvar
