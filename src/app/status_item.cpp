#include "app/status_item.h"

#include <cmath>

#include "services/files.h"

namespace qozvar {
namespace {

constexpr double kStatusImagePoints = 16.0;
constexpr double kSymbolImagePoints = 14.0;
// Far beyond any icon; keeps a damaged file from asking for an unbounded bitmap.
constexpr double kLargestIconPixels = 32768.0;

// Halves go to the even neighbour, whatever the floating-point environment says.
double RoundHalfToEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// A side of the bitmap in whole pixels, or 0 when the size cannot make one.
std::int64_t BitmapSide(double points) {
  if (!std::isfinite(points)) return 0;
  const double pixels = RoundHalfToEven(points);
  if (pixels < 1.0 || pixels > kLargestIconPixels) return 0;
  return static_cast<std::int64_t>(pixels);
}

void ShowOnItem(StatusItem& item, Image& image) {
  image.SetSize(kStatusImagePoints, kStatusImagePoints);
  image.SetTemplate(true);
  item.SetImage(&image);
}

}  // namespace

std::unique_ptr<Image> MakeSymbolImage(ApplicationServices& app, const std::string& name) {
  const std::unique_ptr<Image> symbol = app.SymbolImage(name);
  if (!symbol) return nullptr;
  std::unique_ptr<Image> copy = symbol->Copy();
  if (!copy) return nullptr;
  copy->SetSize(kSymbolImagePoints, kSymbolImagePoints);
  copy->SetTemplate(true);
  return copy;
}

Image* LoadStatusIcon(ProgramState& state, const std::string& path) {
  ApplicationServices& app = state.platform.app;
  const std::unique_ptr<ImageRep> rep = app.LoadImageRep(path);
  if (!rep) return nullptr;

  double width = static_cast<double>(rep->PixelsWide());
  double height = static_cast<double>(rep->PixelsHigh());
  if (width != 0.0 && height != 0.0) {
    // One point of the representation is one pixel of the bitmap.
    rep->SetSize(width, height);
  } else {
    width = rep->WidthPoints();
    height = rep->HeightPoints();
  }
  if (width == 0.0 || height == 0.0) return nullptr;
  const std::int64_t pixel_width = BitmapSide(width);
  const std::int64_t pixel_height = BitmapSide(height);
  if (pixel_width == 0 || pixel_height == 0) return nullptr;

  std::unique_ptr<Bitmap> bitmap = app.CreateBitmap(pixel_width, pixel_height);
  if (!bitmap || !bitmap->BeginDrawing()) return nullptr;
  bitmap->DrawAt(*rep, 0.0, 0.0);
  // Drawing wrote premultiplied colours; without alpha every drawn pixel is opaque and the
  // rest stays transparent white, so there is nothing to undo.
  if (rep->HasAlpha()) bitmap->UnpremultiplyInPlace();
  bitmap->EndDrawing();

  Image* image = bitmap->NativeImage();
  if (image == nullptr) return nullptr;
  state.status.status_icon_image = std::move(bitmap);
  return image;
}

void CreateStatusItem(ProgramState& state) {
  ApplicationServices& app = state.platform.app;
  const std::string icon_path =
      FolderOf(ExecutablePath(state.paths.argv0)) + state.paths.icon_relative_path;

  // The menu's display headings use these whether or not there is a status bar.
  state.status.display_symbol_image = MakeSymbolImage(app, "display");
  state.status.display2_symbol_image = MakeSymbolImage(app, "display.2");

  state.status.system_status_bar = app.SystemStatusBar();
  if (state.status.system_status_bar == nullptr) return;
  state.status.status_item = state.status.system_status_bar->NewStatusItem(kSquareStatusItemLength);
  if (!state.status.status_item) return;
  StatusItem& item = *state.status.status_item;

  if (Image* icon = LoadStatusIcon(state, icon_path)) {
    ShowOnItem(item, *icon);
  } else if (const std::unique_ptr<Image> symbol = app.SymbolImage("display")) {
    state.status.fallback_status_image = symbol->Copy();
    if (state.status.fallback_status_image) ShowOnItem(item, *state.status.fallback_status_image);
  }

  item.SetVisible(true);
  item.SetLength(kVariableStatusItemLength);
}

}  // namespace qozvar
