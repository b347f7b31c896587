#include "platform/qt/qt_exit_guard.h"

#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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

// What the one guard holds, for Qt's message handler and the exit handler, which take no
// object. It lives as long as the process: Qt's threads may still be in the handler when the
// guard goes, and an exit handler cannot be removed.
struct Guarded {
  std::atomic<bool> active{false};
  std::atomic<QtMessageHandler> previous_handler{nullptr};
  bool exit_handler_registered = false;
  // Main thread only.
  std::function<std::optional<int>()> last_word;
  std::function<bool()> display_system_gone;
  std::optional<std::optional<int>> spoken;  // the last word's status, once it has run
  // Any thread.
  std::mutex mutex;
  std::optional<HeldMessage> held;
};
Guarded guarded;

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

// The handler before ours (Qt's default one, when there was none) shows Qt's messages.
void ShowAsQtWould(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (const QtMessageHandler previous = guarded.previous_handler.load()) {
    previous(type, context, text);
  }
}

// On the main thread: the last word's status, running it the first time.
std::optional<int> Spoken() {
  if (!guarded.spoken) guarded.spoken = guarded.last_word();
  return *guarded.spoken;
}

// On the main thread: the program's word (once), then Qt's held warning, then the end.
[[noreturn]] void EndTheProcess() {
  const std::optional<int> status = Spoken();
  std::optional<HeldMessage> held;
  {
    const std::lock_guard lock(guarded.mutex);
    held.swap(guarded.held);
  }
  if (held) {
    const QMessageLogContext context(held->file.constData(), held->line, held->function.constData(),
                                     held->category.constData());
    ShowAsQtWould(held->type, context, held->text);
  }
  std::fflush(nullptr);
  _exit(status.value_or(1));
}

// Qt's reader thread is about to end the process: the main thread ends it instead, as soon as
// it turns its loop or ends its run; this thread waits.
void HoldQtsReader(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  {
    const std::lock_guard lock(guarded.mutex);
    if (!guarded.held) {
      guarded.held = HeldMessage{type,
                                 QByteArray(context.file),
                                 QByteArray(context.function),
                                 QByteArray(context.category),
                                 context.line,
                                 text};
    }
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { EndTheProcess(); }, Qt::QueuedConnection);
  std::this_thread::sleep_for(kLongestHold);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (guarded.active && type != QtDebugMsg && type != QtInfoMsg && QtConnectionBroke()) {
    if (!OnMainThread()) {
      HoldQtsReader(type, context, text);
    } else if (!guarded.spoken) {
      const std::optional<int> status = Spoken();
      ShowAsQtWould(type, context, text);
      if (status) EndTheProcess();
      return;
    }
  }
  ShowAsQtWould(type, context, text);
}

// Status 0 is main's own return, after the guard has gone; any other comes from inside.
void OnExit(int status, void*) {
  if (status == 0 || !guarded.active || guarded.spoken || !OnMainThread()) return;
  if (Spoken()) EndTheProcess();
}

}  // namespace

QtExitGuard::QtExitGuard(std::function<std::optional<int>()> last_word,
                         std::function<bool()> display_system_gone) {
  guarded.last_word = std::move(last_word);
  guarded.display_system_gone = std::move(display_system_gone);
  guarded.spoken.reset();
  guarded.previous_handler = qInstallMessageHandler(&OnQtMessage);
  if (!guarded.exit_handler_registered) {
    guarded.exit_handler_registered = on_exit(&OnExit, nullptr) == 0;
  }
  guarded.active = true;
}

QtExitGuard::~QtExitGuard() {
  bool held = false;
  {
    const std::lock_guard lock(guarded.mutex);
    held = guarded.held.has_value();
  }
  if (held || guarded.display_system_gone() || QtConnectionBroke()) EndTheProcess();
  guarded.active = false;
  qInstallMessageHandler(guarded.previous_handler.load());
  guarded.last_word = nullptr;
  guarded.display_system_gone = nullptr;
}

}  // namespace qozvar
