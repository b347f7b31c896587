// One complete BuildStatusMenu on the real Qt menus (xcb, with the tray item), over displays
// programmed into the fake display services, with every recent list full. Needs an X server
// ($DISPLAY) and, for the tray item to be there, a StatusNotifierItem watcher on the session
// bus.
//
// BM_BuildStatusMenu/8x200: single builds, reported as median and 95th percentile.
// BM_BuildStatusMenuGrowth/D/M: D displays of M modes; "per_mode" is the time of one build
// divided by D x M, which stays flat (or grows like log n) when the build is n log n.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <vector>

#include "app/status_item.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/status_menu.h"
#include "platform/fake/fake_display_services.h"
#include "platform/fake/fake_login_item.h"
#include "platform/qt/qt_toolkit.h"
#include "sample_stats.h"

namespace {

using qozvar::FakeDisplay;
using qozvar::FakeMode;

constexpr std::size_t kRecentModesPerDisplay = 4;

// Modes of a plausible spread: native, HiDPI (two pixels per point) and scaled variants at
// 60 and 144 Hz, all of distinct sizes; the current mode sits in the middle of the list.
FakeDisplay MakeDisplay(qozvar::DisplayId id, int modes) {
  FakeDisplay display;
  display.id = id;
  display.builtin = id == 1;
  display.name = "Display " + std::to_string(id);
  for (int i = 0; i < modes; ++i) {
    const std::int64_t width = 640 + 8 * i;
    const std::int64_t height = width * 9 / 16;
    FakeMode mode;
    mode.scale = i % 3 == 1 ? 2.0 : i % 3 == 2 ? 1.5 : 1.0;
    mode.pixel_width = static_cast<std::int64_t>(static_cast<double>(width) * mode.scale);
    mode.pixel_height = static_cast<std::int64_t>(static_cast<double>(height) * mode.scale);
    mode.refresh_hz = i % 2 == 0 ? 60.0 : 144.0;
    display.modes.emplace_back(mode);
  }
  if (modes > 0) display.current = display.modes[static_cast<std::size_t>(modes / 2)];
  return display;
}

class MenuRig {
 public:
  MenuRig(int& argc, char** argv)
      : toolkit_(argc, argv, QOZVAR_BENCH_RESOURCE_DIR, /*module_folder=*/""),
        state_(qozvar::Platform{displays_, toolkit_, toolkit_, toolkit_, login_item_}) {
    toolkit_.Startup();
    state_.paths.argv0 = argv[0];
    state_.paths.icon_relative_path = QOZVAR_BENCH_ICON_RELATIVE_PATH;
    qozvar::LoadLanguageTable(state_, qozvar::LanguageTableFor(u"en"));
    state_.modes.mode_list_options = std::make_unique<qozvar::ModeListOptions>();
    qozvar::CreateStatusItem(state_);
  }

  // `displays` displays of `modes` modes, each with a full recent list of modes it offers.
  void Program(int displays, int modes) {
    std::vector<FakeDisplay> programmed;
    for (int i = 1; i <= displays; ++i) {
      programmed.push_back(MakeDisplay(static_cast<qozvar::DisplayId>(i), modes));
    }
    displays_.SetDisplays(std::move(programmed));
    state_.modes.recent_mode_lists.clear();
    qozvar::BuildDisplayList(state_);
    for (const qozvar::DisplayEntry& display : state_.menu.display_list) {
      auto& list = state_.modes.recent_mode_lists[qozvar::DisplayKey(display.display_id)];
      const std::size_t step =
          std::max<std::size_t>(1, display.modes.size() / kRecentModesPerDisplay);
      for (std::size_t i = 0; i < display.modes.size() && list.size() < kRecentModesPerDisplay;
           i += step) {
        const qozvar::DisplayModeEntry& mode = display.modes[i];
        list.push_back(
            qozvar::RecentMode{qozvar::MakeModeKey(mode.width, mode.height, mode.pixel_width,
                                                   mode.pixel_height, mode.label, mode.refresh_hz),
                               mode.width, mode.height, mode.pixel_width, mode.pixel_height,
                               mode.refresh_hz, mode.label});
      }
    }
    Build();
  }

  // The build and what Qt does with the menu it replaces before the loop sleeps again.
  void Build() {
    qozvar::BuildStatusMenu(state_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
  }

  void Release() {
    qozvar::ReleaseDisplayList(state_);
    state_.modes.recent_mode_lists.clear();
  }

 private:
  qozvar::FakeDisplayServices displays_;
  qozvar::QtToolkit toolkit_;
  qozvar::FakeLoginItem login_item_;
  qozvar::ProgramState state_;
};

// "per_mode": the time of one build divided by the number of modes it lists. Every benchmark
// reports it, as the CSV output wants the same columns on every line.
void CountModes(benchmark::State& state, int displays, int modes) {
  state.counters["per_mode"] = benchmark::Counter(
      static_cast<double>(displays) * modes,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double P95(const std::vector<double>& samples) { return qozvar::bench::Percentile(samples, 0.95); }

void RegisterBenchmarks(MenuRig& rig) {
  benchmark::RegisterBenchmark("BM_BuildStatusMenu/8x200",
                               [&rig](benchmark::State& state) {
                                 rig.Program(8, 200);
                                 for (auto _ : state) rig.Build();
                                 CountModes(state, 8, 200);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(101)
      ->ComputeStatistics("p95", P95)
      ->ReportAggregatesOnly(true);

  auto* growth =
      benchmark::RegisterBenchmark("BM_BuildStatusMenuGrowth", [&rig](benchmark::State& state) {
        const auto displays = static_cast<int>(state.range(0));
        const auto modes = static_cast<int>(state.range(1));
        rig.Program(displays, modes);
        for (auto _ : state) rig.Build();
        CountModes(state, displays, modes);
      });
  // Fifteen builds each: a median steady enough on a busy machine for the fitted exponent.
  growth->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
  for (const int displays : {1, 2, 4, 8}) growth->Args({displays, 200});
  for (const int modes : {20, 63, 632, 2000}) growth->Args({8, modes});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MenuRig rig(argc, argv);
  RegisterBenchmarks(rig);
  benchmark::RunSpecifiedBenchmarks();
  rig.Release();
  benchmark::Shutdown();
  return 0;
}
