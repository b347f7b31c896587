// Whole-program measurements of a tray program on the private desktop's session bus, each set
// against a reference program in the same run.
//
// Usage: qozvar-tray-bench startup RUNS PROGRAM REFERENCE [ARGUMENT...]
//          exec to the item's full menu read over D-Bus as a host reads it (every top-level
//          item that the settled menu of an untimed first run has), one of each in turn;
//          the arguments go to REFERENCE (minimal_tray --menu FILE: a menu of FILE's tree)
//        qozvar-tray-bench idle SECONDS PROGRAM REFERENCE
//          both running side by side: resident memory after start-up, and the context
//          switches of all their threads over SECONDS of idle
//        qozvar-tray-bench menu-open RUNS PROGRAM REFERENCE [TREE_FILE]
//          both running side by side, REFERENCE given PROGRAM's menu tree (--menu FILE): the
//          menu opened as a host opens it (AboutToShow(0), GetLayout(0, -1)), one of each in
//          turn; the tree is kept in TREE_FILE when one is named
//        qozvar-tray-bench storm CHANGES PROGRAM OUTPUT MODE_A MODE_B MODE_FINAL
//          CHANGES - 1 xrandr switches of OUTPUT between MODE_B and MODE_A in a burst, then one
//          to MODE_FINAL; the time until PROGRAM's menu shows MODE_FINAL checked, and the CPU
//          time PROGRAM used (modes as xrandr names them, e.g. 1280x720)
// Prints key=value lines. Exit status 1 when a measurement fails, 2 on wrong usage.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dbus_menu.h"
#include "paired_runs.h"
#include "process_stats.h"
#include "processes.h"
#include "sample_stats.h"
#include "tray_registrations.h"

namespace {

using qozvar::bench::NowSeconds;
using qozvar::bench::TrayRegistrations;

constexpr double kRegistrationTimeoutSeconds = 20;
// After start-up, before the idle window: the first paint and the tray host's first questions.
constexpr double kSettleSeconds = 3;
constexpr double kMenuPollSeconds = 0.01;
constexpr double kMenuTimeoutSeconds = 60;

int Fail(const char* what) {
  std::fprintf(stderr, "qozvar-tray-bench: %s\n", what);
  return 1;
}

// Starts `command` and waits until the item that its own process registers is announced.
// Returns the pid, the seconds from the exec to the announcement in `startup_seconds` and the
// watcher's entry in `entry`; -1 on failure (the process is then ended).
pid_t StartTray(TrayRegistrations& registrations, const std::vector<std::string>& command,
                double& startup_seconds, QString* entry = nullptr) {
  registrations.Clear();
  const double start = NowSeconds();
  const pid_t pid = qozvar::bench::StartQuietly(command);
  if (pid < 0) return -1;
  while (true) {
    const auto seen =
        registrations.WaitForRegistration(start + kRegistrationTimeoutSeconds - NowSeconds());
    if (!seen) break;
    if (registrations.OwnerProcess(seen->entry) != pid) continue;
    startup_seconds = seen->seen_seconds - start;
    if (entry != nullptr) *entry = seen->entry;
    return pid;
  }
  qozvar::bench::Terminate(pid);
  return -1;
}

pid_t StartTray(TrayRegistrations& registrations, const std::string& program,
                double& startup_seconds) {
  return StartTray(registrations, std::vector<std::string>{program}, startup_seconds);
}

void StopTray(TrayRegistrations& registrations, pid_t pid) {
  qozvar::bench::Terminate(pid);
  registrations.WaitUntilNoItem(5);
}

// The labels of the menu's top-level items (separators left out); nothing when it cannot be
// read.
std::optional<std::set<QString>> TopLevelLabels(const QDBusConnection& bus) {
  const auto address = qozvar::desktop::FindRegisteredMenu(bus);
  if (!address) return std::nullopt;
  const auto menu = qozvar::desktop::FetchMenu(bus, *address);
  if (!menu) return std::nullopt;
  std::set<QString> labels;
  for (const qozvar::desktop::MenuNode& item : menu->children) {
    if (!item.is_separator) labels.insert(item.label);
  }
  return labels;
}

// The settled menu's top-level labels: `program` started and left a while to build it.
std::optional<std::set<QString>> SettledTopLevel(TrayRegistrations& registrations,
                                                 const QDBusConnection& bus,
                                                 const std::vector<std::string>& program) {
  double ignored = 0;
  const pid_t pid = StartTray(registrations, program, ignored);
  if (pid < 0) return std::nullopt;
  qozvar::bench::SleepSeconds(kSettleSeconds);
  auto labels = TopLevelLabels(bus);
  StopTray(registrations, pid);
  if (labels && labels->empty()) return std::nullopt;
  return labels;
}

// Starts `program` and waits until a host reading its item's menu finds every label of
// `wanted` at the top level. The seconds from the exec to that read's answer, negative on
// failure; those to the item's registration in `registered_seconds`.
double StartupToFullMenu(TrayRegistrations& registrations, const QDBusConnection& bus,
                         const std::vector<std::string>& program, const std::set<QString>& wanted,
                         double& registered_seconds) {
  const double start = NowSeconds();
  const pid_t pid = StartTray(registrations, program, registered_seconds);
  if (pid < 0) return -1;
  double complete_at = -1;
  registrations.WaitForMenuChange(
      [&] {
        const auto labels = TopLevelLabels(bus);
        if (!labels ||
            !std::includes(labels->begin(), labels->end(), wanted.begin(), wanted.end())) {
          return false;
        }
        complete_at = NowSeconds();
        return true;
      },
      kMenuTimeoutSeconds);
  StopTray(registrations, pid);
  return complete_at < 0 ? -1 : complete_at - start;
}

int Startup(TrayRegistrations& registrations, const QDBusConnection& bus, int runs,
            const std::vector<std::string>& program, const std::vector<std::string>& reference) {
  // Both once untimed, for the page cache and for the menu each has once settled.
  const auto program_items = SettledTopLevel(registrations, bus, program);
  const auto reference_items = SettledTopLevel(registrations, bus, reference);
  if (!program_items || !reference_items) return Fail("a program shows no tray menu");
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> ours_registered;
  std::vector<double> theirs_registered;
  for (int run = 0; run < runs; ++run) {
    const bool ours_first = run % 2 == 0;
    for (const bool is_ours : {ours_first, !ours_first}) {
      double registered = 0;
      const double seconds =
          StartupToFullMenu(registrations, bus, is_ours ? program : reference,
                            is_ours ? *program_items : *reference_items, registered);
      if (seconds < 0) return Fail("a program's full menu never showed during the runs");
      (is_ours ? ours : theirs).push_back(seconds * 1000);
      (is_ours ? ours_registered : theirs_registered).push_back(registered * 1000);
    }
  }
  const double median_ours = qozvar::bench::Median(ours);
  const double median_theirs = qozvar::bench::Median(theirs);
  std::printf(
      "median_a_ms=%.3f\nmedian_b_ms=%.3f\np95_a_ms=%.3f\np95_b_ms=%.3f\nratio=%.3f\n"
      "top_level_a=%zu\ntop_level_b=%zu\nregistered_a_ms=%.3f\nregistered_b_ms=%.3f\n",
      median_ours, median_theirs, qozvar::bench::Percentile(ours, 0.95),
      qozvar::bench::Percentile(theirs, 0.95),
      median_theirs > 0 ? median_ours / median_theirs : 0.0, program_items->size(),
      reference_items->size(), qozvar::bench::Median(ours_registered),
      qozvar::bench::Median(theirs_registered));
  return 0;
}

int Idle(TrayRegistrations& registrations, double seconds, const std::string& program,
         const std::string& reference) {
  double ignored = 0;
  const pid_t ours = StartTray(registrations, program, ignored);
  const pid_t theirs = ours < 0 ? -1 : StartTray(registrations, reference, ignored);
  if (ours < 0 || theirs < 0) {
    qozvar::bench::Terminate(ours);
    return Fail("a program registers no tray item");
  }
  qozvar::bench::SleepSeconds(kSettleSeconds);
  const auto rss_ours = qozvar::bench::ResidentKib(ours);
  const auto rss_theirs = qozvar::bench::ResidentKib(theirs);
  const auto switches_ours = qozvar::bench::ContextSwitches(ours);
  const auto switches_theirs = qozvar::bench::ContextSwitches(theirs);
  qozvar::bench::SleepSeconds(seconds);
  const auto later_ours = qozvar::bench::ContextSwitches(ours);
  const auto later_theirs = qozvar::bench::ContextSwitches(theirs);
  StopTray(registrations, ours);
  StopTray(registrations, theirs);
  if (!rss_ours || !rss_theirs || !switches_ours || !switches_theirs || !later_ours ||
      !later_theirs) {
    return Fail("a program ended while it was measured");
  }
  std::printf("rss_a_kib=%lld\nrss_b_kib=%lld\nrss_ratio=%.3f\nwakeups_a=%lld\nwakeups_b=%lld\n",
              static_cast<long long>(*rss_ours), static_cast<long long>(*rss_theirs),
              static_cast<double>(*rss_ours) / static_cast<double>(*rss_theirs),
              static_cast<long long>(*later_ours - *switches_ours),
              static_cast<long long>(*later_theirs - *switches_theirs));
  return 0;
}

// The menu of the item a watcher entry ("bus name/object path") names; nothing when its Menu
// property cannot be read.
std::optional<qozvar::desktop::MenuAddress> MenuOfEntry(const QDBusConnection& bus,
                                                        const QString& entry) {
  const qsizetype slash = entry.indexOf('/');
  if (slash <= 0) return std::nullopt;
  const QString service = entry.left(slash);
  const auto menu = qozvar::desktop::ReadProperty(bus, service, entry.mid(slash),
                                                  "org.kde.StatusNotifierItem", "Menu");
  if (!menu) return std::nullopt;
  const QString path = menu->value<QDBusObjectPath>().path();
  if (path.isEmpty() || path == "/") return std::nullopt;
  return qozvar::desktop::MenuAddress{service, path};
}

// The tree as the minimal tray's --menu file takes it: one line per item, two spaces of indent
// per level, then a kind ('-' separator, '>' submenu, 'x' checked, 'o' unchecked, '.' plain),
// '1' or '0' for enabled, 'i' or '_' for an icon, a space and the label.
void WriteTree(const qozvar::desktop::MenuNode& node, int depth, QTextStream& out) {
  for (const qozvar::desktop::MenuNode& item : node.children) {
    const char kind = item.is_separator        ? '-'
                      : item.has_submenu       ? '>'
                      : item.toggle_state == 1 ? 'x'
                      : item.toggle_state == 0 ? 'o'
                                               : '.';
    out << QString(depth * 2, ' ') << kind << (item.enabled ? '1' : '0')
        << (item.has_icon ? 'i' : '_') << ' ' << item.label << '\n';
    WriteTree(item, depth + 1, out);
  }
}

int CountNodes(const qozvar::desktop::MenuNode& node) {
  int count = 1;
  for (const qozvar::desktop::MenuNode& item : node.children) count += CountNodes(item);
  return count;
}

// A running tray and its menu, read once whole after it settled.
struct OpenTray {
  pid_t pid = -1;
  qozvar::desktop::MenuAddress address;
  qozvar::desktop::MenuNode tree;
};

std::optional<OpenTray> StartSettled(TrayRegistrations& registrations, const QDBusConnection& bus,
                                     const std::vector<std::string>& command) {
  double ignored = 0;
  QString entry;
  OpenTray tray;
  tray.pid = StartTray(registrations, command, ignored, &entry);
  if (tray.pid < 0) return std::nullopt;
  qozvar::bench::SleepSeconds(kSettleSeconds);
  const auto address = MenuOfEntry(bus, entry);
  const auto tree = address ? qozvar::desktop::FetchMenu(bus, *address) : std::nullopt;
  if (!tree) {
    qozvar::bench::Terminate(tray.pid);
    return std::nullopt;
  }
  tray.address = *address;
  tray.tree = *tree;
  return tray;
}

// A host opening the menu: AboutToShow on the root, then the whole layout. Milliseconds,
// negative when a call fails.
double OpenMenu(const QDBusConnection& bus, const qozvar::desktop::MenuAddress& address) {
  const QString interface = "com.canonical.dbusmenu";
  const double start = NowSeconds();
  const QDBusMessage shown = qozvar::desktop::CallMethod(bus, address.service, address.path,
                                                         interface, "AboutToShow", {0});
  const QDBusMessage layout = qozvar::desktop::CallMethod(
      bus, address.service, address.path, interface, "GetLayout", {0, -1, QStringList{}});
  const double elapsed = (NowSeconds() - start) * 1000;
  const bool failed =
      shown.type() == QDBusMessage::ErrorMessage || layout.type() == QDBusMessage::ErrorMessage;
  return failed ? -1 : elapsed;
}

// Both trays running side by side, the reference given a menu of the same tree as the
// program's; the menu opened as a host opens it, one of each in turn.
int MenuOpen(TrayRegistrations& registrations, const QDBusConnection& bus, int runs,
             const std::string& program, const std::string& reference,
             const QString& kept_tree_path) {
  const auto ours = StartSettled(registrations, bus, {program});
  if (!ours) return Fail("the program shows no tray menu");
  QTemporaryFile temporary_tree;
  QFile kept_tree(kept_tree_path);
  QFile& tree_file = kept_tree_path.isEmpty() ? temporary_tree : kept_tree;
  if (!tree_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qozvar::bench::Terminate(ours->pid);
    return Fail("cannot write the menu's tree");
  }
  {
    QTextStream out(&tree_file);
    WriteTree(ours->tree, 0, out);
  }
  tree_file.flush();
  const auto theirs =
      StartSettled(registrations, bus, {reference, "--menu", tree_file.fileName().toStdString()});
  if (!theirs) {
    qozvar::bench::Terminate(ours->pid);
    return Fail("the reference shows no tray menu");
  }
  const auto samples = qozvar::bench::RunAlternately(
      runs, [&](bool) { return OpenMenu(bus, ours->address); },
      [&](bool) { return OpenMenu(bus, theirs->address); });
  qozvar::bench::Terminate(ours->pid);
  qozvar::bench::Terminate(theirs->pid);
  if (!samples) return Fail("a menu did not open during the runs");
  qozvar::bench::PrintPairedSummary(*samples, "a", "b");
  std::printf("nodes_a=%d\nnodes_b=%d\n", CountNodes(ours->tree), CountNodes(theirs->tree));
  return 0;
}

// True when OUTPUT's submenu has a checked item for `mode` ("1280x720 - Native @ 60 Hz").
bool MenuShowsMode(const QDBusConnection& bus, const QString& output, const QString& mode) {
  const auto address = qozvar::desktop::FindRegisteredMenu(bus);
  if (!address) return false;
  const auto menu = qozvar::desktop::FetchMenu(bus, *address);
  if (!menu) return false;
  const qozvar::desktop::MenuNode* submenu = qozvar::desktop::FindByLabelPath(*menu, {output});
  if (submenu == nullptr) return false;
  for (const qozvar::desktop::MenuNode& item : submenu->children) {
    if (item.checked() && item.label.startsWith(mode + " - ")) return true;
  }
  return false;
}

bool WaitForMenu(const QDBusConnection& bus, const QString& output, const QString& mode) {
  const double deadline = NowSeconds() + kMenuTimeoutSeconds;
  while (!MenuShowsMode(bus, output, mode)) {
    if (NowSeconds() > deadline) return false;
    qozvar::bench::SleepSeconds(kMenuPollSeconds);
  }
  return true;
}

// CPU time once the process has stopped using any (two equal readings in a row).
std::optional<double> CpuWhenQuiet(pid_t pid) {
  constexpr double kInterval = 0.25;
  std::optional<double> before = qozvar::bench::CpuMilliseconds(pid);
  for (int i = 0; i < 120 && before; ++i) {
    qozvar::bench::SleepSeconds(kInterval);
    const std::optional<double> now = qozvar::bench::CpuMilliseconds(pid);
    if (now == before) return now;
    before = now;
  }
  return std::nullopt;
}

bool Xrandr(const std::string& output, const std::string& mode) {
  return qozvar::bench::RunQuietly({"xrandr", "--output", output, "--mode", mode}) == 0;
}

int Storm(TrayRegistrations& registrations, const QDBusConnection& bus, int changes,
          const std::string& program, const std::string& output, const std::string& mode_a,
          const std::string& mode_b, const std::string& mode_final) {
  const QString output_label = QString::fromStdString(output);
  if (!Xrandr(output, mode_a)) return Fail("xrandr cannot set the first mode");
  double ignored = 0;
  const pid_t pid = StartTray(registrations, program, ignored);
  if (pid < 0) return Fail("the program registers no tray item");
  const bool ready = WaitForMenu(bus, output_label, QString::fromStdString(mode_a));
  const std::optional<double> cpu_before = ready ? CpuWhenQuiet(pid) : std::nullopt;
  if (!cpu_before) {
    StopTray(registrations, pid);
    return Fail("the menu never shows the first mode");
  }

  const double start = NowSeconds();
  bool switched = true;
  for (int i = 0; i + 1 < changes; ++i)
    switched = Xrandr(output, i % 2 == 0 ? mode_b : mode_a) && switched;
  switched = Xrandr(output, mode_final) && switched;
  const double burst_end = NowSeconds();
  const bool current = WaitForMenu(bus, output_label, QString::fromStdString(mode_final));
  const double menu_current = NowSeconds();
  const std::optional<double> cpu_after = CpuWhenQuiet(pid);
  StopTray(registrations, pid);
  if (!switched) return Fail("an xrandr switch failed");
  if (!current || !cpu_after) return Fail("the menu never caught up");

  const double cpu_ms = *cpu_after - *cpu_before;
  std::printf(
      "burst_ms=%.1f\ncurrent_after_burst_ms=%.1f\ncurrent_from_start_ms=%.1f\n"
      "cpu_ms=%.0f\ncpu_per_change_ms=%.2f\n",
      (burst_end - start) * 1000, (menu_current - burst_end) * 1000, (menu_current - start) * 1000,
      cpu_ms, cpu_ms / changes);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: qozvar-tray-bench startup RUNS PROGRAM REFERENCE [ARGUMENT...]\n"
      "       qozvar-tray-bench idle SECONDS PROGRAM REFERENCE\n"
      "       qozvar-tray-bench menu-open RUNS PROGRAM REFERENCE [TREE_FILE]\n"
      "       qozvar-tray-bench storm CHANGES PROGRAM OUTPUT MODE_A MODE_B MODE_FINAL\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  const int count = std::atoi(args[1].c_str());
  if (count < 1) return Usage();

  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Fail("no session bus");
  TrayRegistrations registrations(bus);
  if (!registrations.Listening()) return Fail("cannot follow the tray watcher");

  if (command == "startup" && args.size() >= 4) {
    return Startup(registrations, bus, count, {args[2]},
                   std::vector<std::string>(args.begin() + 3, args.end()));
  }
  if (command == "idle" && args.size() == 4) return Idle(registrations, count, args[2], args[3]);
  if (command == "menu-open" && (args.size() == 4 || args.size() == 5)) {
    return MenuOpen(registrations, bus, count, args[2], args[3],
                    args.size() == 5 ? QString::fromStdString(args[4]) : QString());
  }
  if (command == "storm" && args.size() == 7) {
    return Storm(registrations, bus, count, args[2], args[3], args[4], args[5], args[6]);
  }
  return Usage();
}
