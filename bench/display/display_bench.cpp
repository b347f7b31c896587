// One complete status-menu build against the fakes, and one save and load of the recent-modes
// file, at the program's limits: 8 displays, full recent lists.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
#include "display/status_menu.h"
#include "platform/fake/fake_platform.h"

namespace qozvar {
namespace {

// Modes of distinct sizes, alternately HiDPI and low-resolution, at three rates.
FakeDisplay MakeDisplay(DisplayId id, int mode_count) {
  FakeDisplay display;
  display.id = id;
  display.name = "Display number " + std::to_string(id);
  display.builtin = id == 1;
  const double rates[] = {60.0, 144.0, 59.94};
  for (int i = 0; i < mode_count; ++i) {
    // Halving i gives neighbours the same size in points: modes 0 and 1 are both 640x400, at
    // 1280x800 and 640x400 pixels, and modes 2 and 3 are both 648x405.
    const std::int64_t width = 640 + 8 * (i / 2);
    const std::int64_t height = 400 + 5 * (i / 2);
    const std::int64_t scale = i % 2 == 0 ? 2 : 1;
    display.modes.push_back(
        FakeMode{width * scale, height * scale, rates[i % 3], static_cast<double>(scale)});
  }
  // Picks the middle mode, index 100 of 200; mode_count must be at least 1, as an empty list has
  // no element to read here.
  display.current = *display.modes[static_cast<std::size_t>(mode_count / 2)];
  return display;
}

// Does all its setup in the constructor, so that the benchmarks create it ahead of their timed
// loops.
struct Bench {
  Bench(int display_count, int mode_count) : state(fake.Services()) {
    for (int id = 1; id <= display_count; ++id) {
      fake.displays.AddDisplay(MakeDisplay(static_cast<DisplayId>(id), mode_count));
    }
    // Has to come before the recent modes are recorded below, whose labels are looked up through
    // this state.
    LoadLanguageTable(state, LanguageTableFor(u"en"));
    state.modes.mode_list_options = std::make_unique<ModeListOptions>();
    state.status.display_symbol_image = fake.toolkit.app.SymbolImage("display");
    state.status.display2_symbol_image = fake.toolkit.app.SymbolImage("display.2");
    state.status.system_status_bar = fake.toolkit.app.SystemStatusBar();
    state.status.status_item =
        state.status.system_status_bar->NewStatusItem(kVariableStatusItemLength);
    // Four recent modes per display, each one of its listed modes.
    for (const FakeDisplay& display : fake.displays.Displays()) {
      for (std::size_t k = 0; k < 4; ++k) {
        // Spreads the four picks evenly over the list: indices 0, 50, 100 and 150 of 200 modes, or
        // 0, 6, 12 and 18 of 25.
        const FakeMode& m = *display.modes[k * display.modes.size() / 4];
        const std::int64_t width = PointsFromPixels(m.pixel_width, m.scale);
        const std::int64_t height = PointsFromPixels(m.pixel_height, m.scale);
        const ModeClass kind = ClassifyScale(m.scale);
        RecordRecentMode(state, static_cast<std::int32_t>(display.id), width, height, m.pixel_width,
                         m.pixel_height, Localized(state, ModeKindTextId(kind.kind)),
                         SaveRecentModesFile::kLater, m.refresh_hz);
      }
    }
  }

  // Declared before state, which is built from its services, so it is constructed first and
  // destroyed last.
  FakePlatform fake;
  ProgramState state;
};

void BM_BuildStatusMenu(benchmark::State& run) {
  Bench bench(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
  // Every iteration builds on the same state, so each build after the first starts from what the
  // previous one left.
  for (auto _ : run) BuildStatusMenu(bench.state);
  // N is the total number of modes, 8 x 200 = 1600, not the modes per display.
  run.SetComplexityN(run.range(0) * run.range(1));
}
BENCHMARK(BM_BuildStatusMenu)->Args({8, 200})->Unit(benchmark::kMicrosecond);
// Growth with the number of modes per display (8 displays).
BENCHMARK(BM_BuildStatusMenu)
    ->ArgsProduct({{8}, {25, 100, 400, 1600}})
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qozvar-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string; on failure path_ stays empty
    // and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_SaveAndLoadRecentModes(benchmark::State& run) {
  TemporaryFolder folder;
  Bench bench(8, 200);
  bench.state.paths.recent_modes_file = folder.Path() + "com.tamo.QozVar.prefs";
  for (auto _ : run) {
    SaveRecentModes(bench.state);
    // Reads the file just saved, so the reported time covers both halves of the round trip.
    LoadRecentModes(bench.state);
  }
  if (bench.state.modes.recent_mode_lists.size() != 8)
    run.SkipWithError("the lists did not load back");
}
BENCHMARK(BM_SaveAndLoadRecentModes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qozvar

// Expands to the program's main, so it must stay outside the namespaces.
BENCHMARK_MAIN();
