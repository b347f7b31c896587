// A mode switch timed from the choice to the moment the X server reports the new
// configuration: in-process through X11DisplayServices against the same change made another
// way, one of each in turn. `xrandr` (the default) runs `xrandr --output OUT --mode MODE` as a
// process; `bare` makes only the RandR requests the change needs, in this process on a
// connection of its own (BareRandrSwitch), the limit of any switch.
//
// Usage: qozvar-switch-bench RUNS OUTPUT MODE_A MODE_B [xrandr|bare]   (modes as WIDTHxHEIGHT,
//        named so on the server; OUTPUT is driven in MODE_A or MODE_B and is the rightmost, so
//        that no neighbour moves)
// Prints key=value lines: median_ours_ms, median_<other>_ms, p95_ours_ms, p95_<other>_ms,
// ratio.
// Exit status 1 when a switch fails or is never reported, 2 on wrong usage.

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bare_randr_switch.h"
#include "paired_runs.h"
#include "platform/x11/x11_display_services.h"
#include "processes.h"

namespace {

using qozvar::bench::NowSeconds;

constexpr double kReportTimeoutSeconds = 5;
// Long enough for the rest of one change's notifications to arrive, so that they are not
// taken for the next change's.
constexpr double kSettleSeconds = 0.05;

struct ModeSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

std::optional<ModeSize> ParseModeSize(const std::string& text) {
  ModeSize size;
  char tail = 0;
  long long width = 0;
  long long height = 0;
  if (std::sscanf(text.c_str(), "%lldx%lld%c", &width, &height, &tail) != 2) return std::nullopt;
  size.width = width;
  size.height = height;
  return size;
}

class SwitchRig {
 public:
  explicit SwitchRig(std::string output) : output_(std::move(output)) {
    services_.RegisterReconfigurationCallback(
        [this](qozvar::DisplayId, std::uint32_t) { reported_ = true; });
  }

  bool Connected() const { return services_.ConnectionFd() >= 0 && bare_.Connected(); }

  // The display that shows `output_` and its mode of `size`; null when there is none.
  qozvar::ModeHandle FindMode(const ModeSize& size) {
    qozvar::DisplayId ignored = 0;
    return FindMode(size, ignored);
  }
  qozvar::ModeHandle FindMode(const ModeSize& size, qozvar::DisplayId& display) {
    std::vector<qozvar::DisplayId> ids;
    if (services_.GetActiveDisplayList(8, ids) != 0) return nullptr;
    for (const qozvar::DisplayId id : ids) {
      if (services_.ConnectorName(id) != output_) continue;
      const auto modes = services_.CopyAllDisplayModes(id, nullptr);
      if (!modes) return nullptr;
      for (const qozvar::ModeHandle& mode : *modes) {
        if (mode && mode->PixelWidth() == size.width && mode->PixelHeight() == size.height) {
          display = id;
          return mode;
        }
      }
    }
    return nullptr;
  }

  // Milliseconds from the request to the report; negative on failure.
  double SwitchOurselves(const ModeSize& size) {
    qozvar::DisplayId display = 0;
    const qozvar::ModeHandle mode = FindMode(size, display);
    if (!mode) return -1;
    Settle();
    const double start = NowSeconds();
    bool applied = false;
    services_.RequestChange({{{display, mode}}, qozvar::ChangePurpose::kUserChoice},
                            [&applied](qozvar::ChangeAnswer answer) {
                              applied = answer == qozvar::ChangeAnswer::kApplied;
                            });
    if (!applied) return -1;
    return WaitForReport(start);
  }

  double SwitchWithXrandr(const ModeSize& size) {
    Settle();
    const double start = NowSeconds();
    if (!Xrandr(size)) return -1;
    return WaitForReport(start);
  }

  double SwitchBare(const ModeSize& size) {
    Settle();
    const double start = NowSeconds();
    if (!bare_.Switch(output_, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height))) {
      return -1;
    }
    return WaitForReport(start);
  }

  // Puts the output in `size` whatever it shows now; a switch to the mode it already has is
  // never reported, so nothing is waited for.
  bool Prepare(const ModeSize& size) {
    const bool switched = Xrandr(size);
    Settle();
    return switched && FindMode(size) != nullptr;
  }

 private:
  bool Xrandr(const ModeSize& size) {
    const std::string mode = std::to_string(size.width) + "x" + std::to_string(size.height);
    return qozvar::bench::RunQuietly({"xrandr", "--output", output_, "--mode", mode}) == 0;
  }

  void Settle() {
    qozvar::bench::SleepSeconds(kSettleSeconds);
    services_.ProcessPendingEvents();
    reported_ = false;
  }

  double WaitForReport(double start) {
    const double deadline = start + kReportTimeoutSeconds;
    // Xlib may already hold the notification in its queue from the switch's own replies.
    services_.ProcessPendingEvents();
    while (!reported_) {
      const double left = deadline - NowSeconds();
      if (left <= 0) return -1;
      pollfd watch{services_.ConnectionFd(), POLLIN, 0};
      poll(&watch, 1, static_cast<int>(left * 1000) + 1);
      services_.ProcessPendingEvents();
    }
    return (NowSeconds() - start) * 1000;
  }

  qozvar::X11DisplayServices services_;
  qozvar::bench::BareRandrSwitch bare_;
  std::string output_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const bool arity = argc == 5 || argc == 6;
  const int runs = arity ? std::atoi(argv[1]) : 0;
  const std::optional<ModeSize> mode_a = arity ? ParseModeSize(argv[3]) : std::nullopt;
  const std::optional<ModeSize> mode_b = arity ? ParseModeSize(argv[4]) : std::nullopt;
  const std::string other = argc == 6 ? argv[5] : "xrandr";
  if (runs < 1 || !mode_a || !mode_b || (other != "xrandr" && other != "bare")) {
    std::fputs("usage: qozvar-switch-bench RUNS OUTPUT MODE_A MODE_B [xrandr|bare]\n", stderr);
    return 2;
  }
  SwitchRig rig(argv[2]);
  if (!rig.Connected()) {
    std::fputs("qozvar-switch-bench: cannot open the X display\n", stderr);
    return 1;
  }
  // Start from MODE_A whatever the output shows, then go back and forth: each run makes a
  // real change, and both ways take each direction equally often.
  if (!rig.Prepare(*mode_a)) {
    std::fputs("qozvar-switch-bench: the output cannot be put in MODE_A\n", stderr);
    return 1;
  }
  // The first run of a pair goes there, the second comes back, whoever runs it.
  const ModeSize& there = *mode_b;
  const ModeSize& back = *mode_a;
  const auto samples = qozvar::bench::RunAlternately(
      runs, [&](bool first) { return rig.SwitchOurselves(first ? there : back); },
      [&](bool first) {
        const ModeSize& size = first ? there : back;
        return other == "bare" ? rig.SwitchBare(size) : rig.SwitchWithXrandr(size);
      });
  if (!samples) {
    std::fputs("qozvar-switch-bench: a switch failed or was not reported\n", stderr);
    return 1;
  }
  qozvar::bench::PrintPairedSummary(*samples, "ours", other);
  return 0;
}
