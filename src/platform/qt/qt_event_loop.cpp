#include "platform/qt/qt_event_loop.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <atomic>
#include <csignal>

namespace qozvar {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// A signal handler cannot reach any object, so the write end of the self-pipe is the one
// value it is given here; -1 while no loop listens.
std::atomic<int> quit_signal_fd{-1};

extern "C" void OnQuitSignalHandler(int /*signal*/) {
  const int saved_errno = errno;
  const int fd = quit_signal_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

QtEventServices::QtEventServices() = default;

QtEventServices::~QtEventServices() { DisconnectFromApplication(); }

int QtEventServices::WaitForEvent() {
  while (queue_.Empty()) {
    if (QCoreApplication::instance() == nullptr) {
      // Without an event loop nothing could ever arrive: end the program as the system would.
      PushMenuEvent(kSystemQuitRequestId);
      break;
    }
    if (!waited_before_) {
      waited_before_ = true;
#ifdef __GLIBC__
      // glibc keeps the pages freed after start-up's peak (the first menu build) for ever.
      malloc_trim(0);
#endif
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // This loop is the program's outermost one and never runs exec(), so objects handed to
    // deleteLater (released menus) are deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const std::optional<AppEvent> event = queue_.Pop();
  if (!event) return 0;
  if (event->number == kMenuEvent) event_menu_item_id_ = event->menu_item_id;
  return event->number;
}

void QtEventServices::PostAppEvent(int number) {
  queue_.PostAppEvent(number);
  WakeUp();
}

void QtEventServices::PushMenuEvent(MenuItemId id) {
  queue_.PushMenuEvent(id);
  WakeUp();
}

void QtEventServices::WakeUp() {
  // Needed when the event comes while the loop is about to sleep (from an aboutToBlock hook).
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void QtEventServices::WatchFileDescriptor(int fd, std::function<void()> on_readable) {
  if (fd < 0 || !on_readable) return;
  Watch watch{fd, std::move(on_readable)};
  if (connected_) {
    StartWatch(watch);
  } else {
    pending_watches_.push_back(std::move(watch));
  }
}

void QtEventServices::StopWatching(int fd) {
  std::erase_if(pending_watches_, [fd](const Watch& watch) { return watch.fd == fd; });
  std::erase_if(notifiers_, [fd](std::unique_ptr<QSocketNotifier>& notifier) {
    if (notifier->socket() != fd) return false;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
    return true;
  });
}

void QtEventServices::StartWatch(const Watch& watch) {
  auto notifier = std::make_unique<QSocketNotifier>(watch.fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                   [callback = watch.on_readable] { callback(); });
  notifiers_.push_back(std::move(notifier));
}

void QtEventServices::OnAboutToBlock(std::function<void()> callback) {
  if (!callback) return;
  about_to_block_.push_back(std::move(callback));
  if (!connected_) return;
  ConnectAboutToBlock(about_to_block_.back());
}

void QtEventServices::ConnectAboutToBlock(const std::function<void()>& callback) {
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    block_connections_.push_back(QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, callback));
  }
}

void QtEventServices::ConnectToApplication() {
  if (connected_ || QCoreApplication::instance() == nullptr) return;
  connected_ = true;

  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
    quit_signal_fd.store(signal_pipe_[1]);
    struct sigaction action = {};
    action.sa_handler = OnQuitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    StartWatch(Watch{signal_pipe_[0], [this] { OnQuitSignal(); }});
  }

  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The session ends (logout): save like on Quit.
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                     [this](QSessionManager&) { PushMenuEvent(kSystemQuitRequestId); });
  }
  for (const auto& callback : about_to_block_) ConnectAboutToBlock(callback);
  for (const Watch& watch : pending_watches_) StartWatch(watch);
  pending_watches_.clear();
}

void QtEventServices::DisconnectFromApplication() {
  if (!connected_) return;
  connected_ = false;
  notifiers_.clear();
  if (signal_pipe_[0] >= 0) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    quit_signal_fd.store(-1);
    close(signal_pipe_[0]);
    close(signal_pipe_[1]);
    signal_pipe_[0] = signal_pipe_[1] = -1;
  }
  for (const auto& connection : block_connections_) QObject::disconnect(connection);
  block_connections_.clear();
}

void QtEventServices::OnQuitSignal() {
  char bytes[64];
  while (read(signal_pipe_[0], bytes, sizeof bytes) > 0) {
  }
  PushMenuEvent(kSystemQuitRequestId);
}

}  // namespace qozvar
