// A mode switch on GNOME timed from the request to Mutter's MonitorsChanged: in-process through
// GnomeDisplayServices against `gdbus call ... ApplyMonitorsConfig` for the same configuration
// as a whole process, one of each in turn, both waiting for the same signal on the same
// connection. Both apply temporarily (method 1), as a restore does.
//
// Usage: qozvar-gnome-switch-bench RUNS   (on a nested GNOME rig with two monitors LVDS1 and
//        LVDS2 offering 1920x1080@60.000 and 1280x720@60.000; LVDS2, the right one, switches,
//        so that no neighbour moves)
// Prints key=value lines: median_ours_ms, median_gdbus_ms, p95_ours_ms, p95_gdbus_ms, ratio.
// Exit status 1 when a switch fails or is never reported, 2 on wrong usage.

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "paired_runs.h"
#include "platform/gnome/gnome_display_services.h"
#include "processes.h"

namespace {

using qozvar::bench::NowSeconds;

constexpr double kReportTimeoutSeconds = 5;
constexpr double kSettleSeconds = 0.05;
constexpr const char* kSwitched = "LVDS2";

class SwitchRig {
 public:
  SwitchRig() : events_(services_.EventSource()) {
    services_.RegisterReconfigurationCallback(
        [this](qozvar::DisplayId, std::uint32_t) { reported_ = true; });
  }

  // The switched display and its mode `mode_id` at scale 1; null when there is none.
  qozvar::ModeHandle FindMode(const std::string& mode_id, qozvar::DisplayId& display) {
    std::vector<qozvar::DisplayId> ids;
    services_.GetActiveDisplayList(8, ids);
    for (const qozvar::DisplayId id : ids) {
      if (services_.ConnectorName(id) != kSwitched) continue;
      const auto modes = services_.CopyAllDisplayModes(id, nullptr);
      for (const qozvar::ModeHandle& mode : modes.value_or(qozvar::ModeArray{})) {
        if (mode && mode->Key() == mode_id && mode->Scale() == 1.0) {
          display = id;
          return mode;
        }
      }
    }
    return nullptr;
  }

  double SwitchOurselves(const std::string& mode_id) {
    qozvar::DisplayId display = 0;
    qozvar::ModeHandle mode = FindMode(mode_id, display);
    if (!mode) return -1;
    Settle();
    std::optional<qozvar::ChangeAnswer> answer;
    const double start = NowSeconds();
    services_.RequestChange({{{display, std::move(mode)}}, qozvar::ChangePurpose::kRestore},
                            [&](qozvar::ChangeAnswer given) { answer = given; });
    // Mutter sends MonitorsChanged just before its reply; the switch is done with both.
    const double elapsed = WaitFor(start, [&] { return reported_ && answer; });
    return answer == qozvar::ChangeAnswer::kApplied ? elapsed : -1;
  }

  // The same configuration, written as gdbus takes it: LVDS1 stays 1920x1080 at the origin.
  double SwitchWithGdbus(const std::string& mode_id, unsigned serial) {
    const std::string layout =
        "[(0, 0, 1.0, 0, true, [('LVDS1', '1920x1080@60.000', @a{sv} {})]), "
        "(1920, 0, 1.0, 0, false, [('LVDS2', '" +
        mode_id + "', @a{sv} {})])]";
    Settle();
    const double start = NowSeconds();
    if (qozvar::bench::RunQuietly({"gdbus", "call", "--session", "-d",
                                   "org.gnome.Mutter.DisplayConfig", "-o",
                                   "/org/gnome/Mutter/DisplayConfig", "-m",
                                   "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig",
                                   std::to_string(serial), "1", layout, "@a{sv} {}"}) != 0) {
      return -1;
    }
    return WaitFor(start, [&] { return reported_; });
  }

 private:
  void Settle() {
    qozvar::bench::SleepSeconds(kSettleSeconds);
    events_.before_sleep();
    reported_ = false;
  }

  template <typename Done>
  double WaitFor(double start, const Done& done) {
    const double deadline = start + kReportTimeoutSeconds;
    events_.before_sleep();
    while (!done()) {
      const double left = deadline - NowSeconds();
      if (left <= 0) return -1;
      pollfd watch{events_.fd, POLLIN, 0};
      poll(&watch, 1, static_cast<int>(left * 1000) + 1);
      events_.on_readable();
    }
    return (NowSeconds() - start) * 1000;
  }

  qozvar::GnomeDisplayServices services_;
  qozvar::DisplayEventSource events_;
  bool reported_ = false;
};

// Mutter's configuration serial, as gdbus reads it; 0 when it cannot be read.
unsigned ReadSerial() {
  FILE* gdbus = popen(
      "gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig "
      "-m org.gnome.Mutter.DisplayConfig.GetCurrentState",
      "r");
  if (gdbus == nullptr) return 0;
  unsigned serial = 0;
  if (std::fscanf(gdbus, "(uint32 %u,", &serial) != 1) serial = 0;
  pclose(gdbus);
  return serial;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc == 2 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fputs("usage: qozvar-gnome-switch-bench RUNS\n", stderr);
    return 2;
  }
  SwitchRig rig;
  qozvar::DisplayId display = 0;
  if (!rig.FindMode("1280x720@60.000", display)) {
    std::fputs("qozvar-gnome-switch-bench: no LVDS2 with 1280x720@60.000 on the bus\n", stderr);
    return 1;
  }
  // Mutter's serial moves only when monitors come or go, so one reading serves every run.
  const unsigned serial = ReadSerial();
  const std::string there = "1280x720@60.000";
  const std::string back = "1920x1080@60.000";
  const auto samples = qozvar::bench::RunAlternately(
      runs, [&](bool first) { return rig.SwitchOurselves(first ? there : back); },
      [&](bool first) { return rig.SwitchWithGdbus(first ? there : back, serial); });
  if (!samples) {
    std::fputs("qozvar-gnome-switch-bench: a switch failed or was not reported\n", stderr);
    return 1;
  }
  qozvar::bench::PrintPairedSummary(*samples, "ours", "gdbus");
  return 0;
}
