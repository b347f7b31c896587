#include "platform/qt/qt_event_loop.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <atomic>
#include <csignal>

#include "platform/qt/qt_alerts.h"

// Last: X11 headers define macros (Status) that Qt's headers must not see.
#include <X11/ICE/ICElib.h>

namespace qozvar {

namespace {

// What a logout, Ctrl+C and a closed terminal send.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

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

// The session manager is gone; the program goes on. Qt keeps watching the connection's
// socket, which stays readable for ever once its peer has gone, so the socket's number is
// given to a pipe that is never written: the watch then sleeps.
extern "C" void IgnoreLostIceConnection(IceConn connection) {
  static int never_written[2] = {-1, -1};
  if (never_written[0] < 0 && pipe2(never_written, O_CLOEXEC) != 0) return;
  dup3(never_written[0], IceConnectionNumber(connection), O_CLOEXEC);
}

}  // namespace

QuitEventFilter::QuitEventFilter(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {}

bool QuitEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Quit) return QObject::eventFilter(watched, event);
  on_quit_();
  return true;  // the program's own shutdown ends it, not Qt's
}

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
  // An open alert holds the loop in its own; it closes, so the request is taken at once.
  if (id == kQuitItemId || id == kSystemQuitRequestId) CloseQtAlertsForQuit();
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

  // A write to a pipe that nobody reads any more (standard error of a closed log) fails with
  // EPIPE instead of ending the program. Left so at the end, where warnings may still come.
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
    quit_signal_fd.store(signal_pipe_[1]);
    struct sigaction action = {};
    action.sa_handler = OnQuitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    StartWatch(Watch{signal_pipe_[0], [this] { OnQuitSignal(); }});
  }

  // The session manager's request to save (commitDataRequest) also comes for a checkpoint,
  // in which the session goes on; only its end, which Qt hands on as a Quit event, quits.
  quit_event_filter_ =
      std::make_unique<QuitEventFilter>([this] { PushMenuEvent(kSystemQuitRequestId); });
  QCoreApplication::instance()->installEventFilter(quit_event_filter_.get());
  // The session manager going away is no reason to end: without this, ICE ends the process.
  IceSetIOErrorHandler(&IgnoreLostIceConnection);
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
  quit_event_filter_.reset();
}

void QtEventServices::OnQuitSignal() {
  char bytes[64];
  while (read(signal_pipe_[0], bytes, sizeof bytes) > 0) {
  }
  PushMenuEvent(kSystemQuitRequestId);
}

}  // namespace qozvar
