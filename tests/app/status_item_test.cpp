/*
 * Runs CreateStatusItem against a fake platform and checks which picture the status item ends up
 * with: a bitmap drawn from the icon file, else the "display" symbol, else none. A table of cases
 * changes only what the fakes offer, and one parameterised test compares the resulting item, the
 * program state and the recorded drawing steps. The separate tests after it cover the order of
 * calls and what stays in the state when there is no status bar or no item.
 */
#include "app/status_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "services/files.h"

namespace qozvar {
namespace {

constexpr const char* kIconRelativePath = "../share/qoz-var/qoz.png";

// Members are initialised in declaration order, so fakes must stay first: state and app are both
// built from it. Pass a run by reference, because a copied app would still refer to the original's
// fakes.
struct StatusItemRun {
  FakePlatform fakes;
  ProgramState state{fakes.Services()};
  FakeApplicationServices& app = fakes.toolkit.app;
  std::string icon_path;

  StatusItemRun() {
    state.paths.icon_relative_path = kIconRelativePath;
    // Built from the same executable folder and relative path that the state holds, so a file
    // registered here is the one CreateStatusItem finds. The two parts are joined with no
    // separator put between them.
    icon_path = FolderOf(ExecutablePath(state.paths.argv0)) + kIconRelativePath;
  }
  // Needs an item to have been made; tests that expect none look at state.status instead.
  const FakeStatusItemRecord& Item() const { return *app.LastStatusItem(); }
};

struct IconCase {
  const char* what;
  std::function<void(StatusItemRun&)> arrange;
  std::string item_image;                 // "" for none
  std::vector<std::string> bitmap_steps;  // of the one bitmap made; empty for none
  // Compared only when bitmap_steps is not empty, so the zeros in the fallback rows are never
  // checked.
  std::int64_t bitmap_width, bitmap_height;
};

// The values are pixel width and height, then width and height in points, then whether there is
// alpha.
const FakeImageFile kPng32{32, 32, 32.0, 32.0, true};

void IconFile(StatusItemRun& run, FakeImageFile file) { run.app.image_files[run.icon_path] = file; }

class StatusIconTest : public testing::TestWithParam<IconCase> {};

TEST_P(StatusIconTest, ShowsTheIconOrFallsBackInOrder) {
  StatusItemRun run;
  GetParam().arrange(run);
  CreateStatusItem(run.state);

  const FakeStatusItemRecord& item = run.Item();
  EXPECT_EQ(item.image_name, GetParam().item_image);
  // The shown size is 16 by 16 points whatever the bitmap's size, so 32 pixels give two pixels a
  // point and 16 pixels give one.
  if (!GetParam().item_image.empty()) {
    EXPECT_EQ(item.image_width_points, 16.0);
    EXPECT_EQ(item.image_height_points, 16.0);
    EXPECT_TRUE(item.image_template);
  }
  // Each of these state fields is set exactly when its picture is the one shown; when the item has
  // no picture, both must be null.
  EXPECT_EQ(item.image_name == "bitmap", run.state.status.status_icon_image != nullptr);
  EXPECT_EQ(item.image_name == "display", run.state.status.fallback_status_image != nullptr);
  EXPECT_TRUE(item.visible);
  EXPECT_EQ(item.length, kVariableStatusItemLength);

  // A bitmap made before a later step failed must not be left behind. The loop also passes when no
  // bitmap was made at all.
  if (GetParam().bitmap_steps.empty()) {
    for (const FakeBitmapRecord& bitmap : run.app.Bitmaps()) EXPECT_TRUE(bitmap.freed);
  } else {
    // This has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(run.app.Bitmaps().size(), 1u);
    const FakeBitmapRecord& bitmap = run.app.Bitmaps().front();
    EXPECT_EQ(bitmap.steps, GetParam().bitmap_steps);
    EXPECT_EQ(bitmap.pixel_width, GetParam().bitmap_width);
    EXPECT_EQ(bitmap.pixel_height, GetParam().bitmap_height);
  }
}

std::string CaseName(const testing::TestParamInfo<IconCase>& param) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in these names, so "no file" becomes
  // "no_file". Names must also be unique, so two descriptions may not differ in punctuation alone.
  for (const char c : std::string(param.param.what)) name += std::isalnum(c) ? c : '_';
  return name;
}

// The first rows end in a bitmap, the later ones in the symbol, and the last two in no picture.
// Those two register no icon file, so the symbol is the only thing left to fail, and the item must
// still be visible with its variable length.
INSTANTIATE_TEST_SUITE_P(
    Icons, StatusIconTest,
    testing::Values(IconCase{"png 32 px with alpha is two pixels a point",
                             [](StatusItemRun& r) { IconFile(r, kPng32); },
                             "bitmap",
                             {"begin", "draw 32x32 at 0,0", "unpremultiply", "end"},
                             32,
                             32},
                    IconCase{"png 16 px is one pixel a point",
                             [](StatusItemRun& r) {
                               // Pixel counts win over points: the file claims 8 points a side,
                               // yet 16x16 is drawn.
                               IconFile(r, {16, 16, 8.0, 8.0, true});
                             },
                             "bitmap",
                             {"begin", "draw 16x16 at 0,0", "unpremultiply", "end"},
                             16,
                             16},
                    IconCase{"png without alpha is not unpremultiplied",
                             [](StatusItemRun& r) {
                               IconFile(r, {32, 32, 32.0, 32.0, false});
                             },
                             "bitmap",
                             {"begin", "draw 32x32 at 0,0", "end"},
                             32,
                             32},
                    IconCase{"resolution independent file drawn at its points rounded half to even",
                             [](StatusItemRun& r) {
                               // With no pixel counts the points decide. The bitmap gets whole
                               // sides, 12.5 becoming 12 and 13.5 becoming 14, while the drawing
                               // keeps the unrounded size.
                               IconFile(r, {0, 0, 12.5, 13.5, true});
                             },
                             "bitmap",
                             {"begin", "draw 12.5x13.5 at 0,0", "unpremultiply", "end"},
                             12,
                             14},
                    IconCase{"one pixel side zero reads the points",
                             [](StatusItemRun& r) {
                               // One missing side discards both pixel counts: the 32 is ignored,
                               // and 2.5 and 3.5 points round to 2 and 4.
                               IconFile(r, {32, 0, 2.5, 3.5, true});
                             },
                             "bitmap",
                             {"begin", "draw 2.5x3.5 at 0,0", "unpremultiply", "end"},
                             2,
                             4},
                    IconCase{"no file", [](StatusItemRun&) {}, "display", {}, 0, 0},
                    IconCase{"file of size zero",
                             [](StatusItemRun& r) {
                               // One side of zero is enough to reject the file, even though the
                               // other is usable.
                               IconFile(r, {0, 0, 0.0, 16.0, true});
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"size rounding to nothing",
                             [](StatusItemRun& r) {
                               // 0.5 rounds half to even to 0, which leaves no width for a bitmap.
                               IconFile(r, {0, 0, 0.5, 16.0, true});
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"absurd size",
                             [](StatusItemRun& r) {
                               // 1e300 does not fit in a std::int64_t and -3.0 is negative, so
                               // neither side can become a pixel count.
                               IconFile(r, {0, 0, 1e300, -3.0, true});
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"bitmap cannot be made",
                             [](StatusItemRun& r) {
                               IconFile(r, kPng32);
                               r.app.failures.bitmap_fails = true;
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"drawing cannot begin",
                             [](StatusItemRun& r) {
                               IconFile(r, kPng32);
                               // The file itself is good here, so the fallback comes from the
                               // drawing step; the test's freed check covers a bitmap made before
                               // it.
                               r.app.failures.drawing_fails = true;
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"bitmap without image",
                             [](StatusItemRun& r) {
                               IconFile(r, kPng32);
                               r.app.failures.bitmap_without_image = true;
                             },
                             "display",
                             {},
                             0,
                             0},
                    IconCase{"neither icon nor symbol",
                             [](StatusItemRun& r) { r.app.symbols.clear(); },
                             "",
                             {},
                             0,
                             0},
                    IconCase{"symbol cannot be copied",
                             [](StatusItemRun& r) { r.app.failures.symbol_copy_fails = true; },
                             "",
                             {},
                             0,
                             0}),
    CaseName);

TEST(StatusItem, AsksForTheIconBesideTheExecutableAndEndsWithTheVariableLength) {
  StatusItemRun run;
  IconFile(run, kPng32);
  CreateStatusItem(run.state);

  // The whole list is compared, so the icon is looked for once and nowhere else.
  EXPECT_EQ(run.app.ImagePathsAsked(), std::vector<std::string>{run.icon_path});
  EXPECT_EQ(run.Item().created_length, kSquareStatusItemLength);
  // The item starts out square and takes the variable length, logged as -1, only after the picture
  // is set and the item made visible.
  EXPECT_EQ(
      run.fakes.log->WithPrefix("item."),
      (std::vector<std::string>{"item.SetImage bitmap", "item.SetVisible 1", "item.SetLength -1"}));
}

// The two symbols kept in the state do not depend on the bar, so they must exist even when
// CreateStatusItem stops early. They measure 14 points, unlike the 16 of the picture on the item.
TEST(StatusItem, MakesBothSymbolsAtFourteenPointsEvenWithoutAStatusBar) {
  StatusItemRun run;
  run.app.failures.no_status_bar = true;
  CreateStatusItem(run.state);

  EXPECT_EQ(run.state.status.system_status_bar, nullptr);
  EXPECT_EQ(run.state.status.status_item, nullptr);
  EXPECT_TRUE(run.app.StatusItems().empty());
  for (const Image* image : {run.state.status.display_symbol_image.get(),
                             run.state.status.display2_symbol_image.get()}) {
    // The cast gives null for a null pointer as well as for another type, so the ASSERT below
    // covers both.
    const auto* symbol = dynamic_cast<const FakeImage*>(image);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->WidthPoints(), 14.0);
    EXPECT_EQ(symbol->HeightPoints(), 14.0);
    EXPECT_TRUE(symbol->IsTemplate());
  }
  // Dereferencing is sound here because a failed ASSERT in the loop would already have left the
  // test.
  EXPECT_EQ(dynamic_cast<const FakeImage&>(*run.state.status.display2_symbol_image).Name(),
            "display.2");
  EXPECT_TRUE(run.app.ImagePathsAsked().empty());
}

// One step further than a missing bar: the bar is kept in the state, but without an item to put it
// on, the icon file is never asked for.
TEST(StatusItem, StopsQuietlyWhenTheBarGivesNoItem) {
  StatusItemRun run;
  run.app.failures.no_status_item = true;
  CreateStatusItem(run.state);
  EXPECT_NE(run.state.status.system_status_bar, nullptr);
  EXPECT_EQ(run.state.status.status_item, nullptr);
  EXPECT_NE(run.state.status.display_symbol_image, nullptr);
  EXPECT_TRUE(run.app.ImagePathsAsked().empty());
}

TEST(MakeSymbolImage, GivesNothingForAnUnknownSymbol) {
  FakePlatform fakes;
  EXPECT_EQ(MakeSymbolImage(fakes.toolkit.app, "no.such.symbol"), nullptr);
}

}  // namespace
}  // namespace qozvar
