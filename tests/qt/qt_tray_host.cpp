/*
 * Runs a private D-Bus session bus and a tray watcher on it, both as child processes tied to the
 * test program. The constructor writes the bus configuration, starts dbus-daemon, reads the
 * address it prints through a pipe and puts that in the environment; only then does it start the
 * watcher, which inherits it. A process id of -1 means "not running", and the start, stop and wait
 * methods go by it. Qt keeps one shared session bus connection, so the constructor must run before
 * Qt first opens it.
 */
#include "qt_tray_host.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <csignal>
#include <fstream>
#include <vector>

namespace qozvar::testing {

namespace {

constexpr int kWatcherWaitMs = 10000;
constexpr int kPollMs = 20;

// A bus of its own that starts no services on demand: nothing else joins the test's desktop.
void WriteBusConfig(const std::string& path, const std::string& socket_folder) {
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(path) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                         "Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <type>session</type>\n"
                         "  <listen>unix:dir="
                      << socket_folder
                      << "</listen>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                         "    <allow eavesdrop=\"true\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n";
}

// Runs `argv` as a child that gets SIGTERM when this program ends; its standard output goes to
// `stdout_fd` unless that is -1. The child calls only async-signal-safe functions before exec.
pid_t SpawnTiedChild(std::vector<std::string> argv, int stdout_fd) {
  // Built before the fork because allocating memory is not async-signal-safe. The pointers refer
  // to the strings in `argv`, the function's own copy.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only a parent that ends after prctl; a changed parent id shows that it
  // ended before.
  if (getppid() != parent) _exit(1);
  // The duplicate does not inherit O_CLOEXEC, so it survives the exec while both original pipe
  // ends close.
  if (stdout_fd >= 0) dup2(stdout_fd, STDOUT_FILENO);
  execvp(args[0], args.data());
  _exit(127);
}

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void End(pid_t pid) {
  // kill() with 0 or -1 would signal a whole group of processes instead of one child.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

TrayHost::TrayHost(const std::string& folder, const std::string& watcher_program)
    : watcher_program_(watcher_program) {
  const std::string config = folder + "/bus.conf";
  WriteBusConfig(config, folder);
  int address_pipe[2];
  if (pipe2(address_pipe, O_CLOEXEC) != 0) return;
  bus_ = SpawnTiedChild(
      {"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config, "--print-address=1"},
      address_pipe[1]);
  // With this copy open, a daemon that died without printing would leave ReadLine waiting forever
  // instead of seeing end of file.
  close(address_pipe[1]);
  const std::string address = ReadLine(address_pipe[0]);
  close(address_pipe[0]);
  if (bus_ < 0 || address.empty()) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  StartWatcher();
}

void TrayHost::StopWatcher() {
  End(watcher_);
  // Lets StartWatcher start a new one and keeps the destructor from signalling a process id that
  // is already reaped.
  watcher_ = -1;
  // The bus frees the name a moment after the process has gone.
  WaitForWatcherName(false);
}

void TrayHost::StartWatcher() {
  if (watcher_ < 0) watcher_ = SpawnTiedChild({watcher_program_}, -1);
}

TrayHost::~TrayHost() {
  End(watcher_);
  End(bus_);
}

bool TrayHost::WaitForWatcher() const {
  // Without a process there is nothing to wait for, so the ten seconds are not spent.
  if (watcher_ < 0) return false;
  return WaitForWatcherName(true);
}

bool TrayHost::WaitForWatcherName(bool owned) const {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  for (int waited = 0; bus != nullptr && waited < kWatcherWaitMs; waited += kPollMs) {
    if (bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")) == owned) {
      return true;
    }
    QThread::msleep(kPollMs);
  }
  return false;
}

}  // namespace qozvar::testing
