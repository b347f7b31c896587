// Image files, the status icon's bitmap and our own symbols on Qt.
#include "platform/qt/qt_images.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <fstream>
#include <string>

#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ResourceFolder;
using testing::Toolkit;

// 32 x 32: the left half transparent, the top right quarter half-covered red, the bottom
// right quarter opaque blue.
std::string WriteIconWithAlpha(const std::string& name) {
  QImage image(32, 32, QImage::Format_RGBA8888);
  image.fill(QColor(0, 0, 0, 0));
  for (int y = 0; y < 32; ++y) {
    for (int x = 16; x < 32; ++x) {
      image.setPixelColor(x, y, y < 16 ? QColor(255, 0, 0, 128) : QColor(0, 0, 255, 255));
    }
  }
  const std::string path = ResourceFolder() + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

TEST(QtImages, DrawnIconKeepsTransparentPixelsTransparentAfterUnpremultiply) {
  auto rep = Toolkit().LoadImageRep(WriteIconWithAlpha("alpha.png"));
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->PixelsWide(), 32);
  EXPECT_EQ(rep->PixelsHigh(), 32);
  EXPECT_TRUE(rep->HasAlpha());

  auto bitmap = Toolkit().CreateBitmap(32, 32);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_TRUE(bitmap->BeginDrawing());
  bitmap->DrawAt(*rep, 0, 0);
  // Drawing stores colours multiplied by their alpha: red 255 at alpha 128 becomes about 128.
  // Dividing by alpha again gives about 255, and the tolerances below allow for rounding. Where
  // alpha is 0 there is nothing to divide by, and the pixel must stay transparent.
  bitmap->UnpremultiplyInPlace();
  bitmap->EndDrawing();

  const QImage& pixels = static_cast<QtBitmap&>(*bitmap).Pixels();
  EXPECT_EQ(pixels.format(), QImage::Format_RGBA8888);
  // One sample from each area: (3, 3) lies in the transparent left half, (20, 4) in the
  // half-covered red and (20, 20) in the opaque blue.
  EXPECT_EQ(pixels.pixelColor(3, 3).alpha(), 0);
  const QColor half = pixels.pixelColor(20, 4);
  EXPECT_NEAR(half.alpha(), 128, 1);
  EXPECT_NEAR(half.red(), 255, 2) << "colour restored, not left darkened by its alpha";
  EXPECT_EQ(half.blue(), 0);
  EXPECT_EQ(pixels.pixelColor(20, 20), QColor(0, 0, 255, 255));
  ASSERT_NE(bitmap->NativeImage(), nullptr);
}

TEST(QtImages, NewBitmapIsTransparentWhiteAndRefusesSillySizes) {
  auto bitmap = Toolkit().CreateBitmap(16, 8);
  ASSERT_NE(bitmap, nullptr);
  const QImage& pixels = static_cast<QtBitmap&>(*bitmap).Pixels();
  EXPECT_EQ(pixels.size(), QSize(16, 8));
  EXPECT_EQ(pixels.pixelColor(0, 0), QColor(255, 255, 255, 0));
  // A zero side, a negative side, and a width of 1048576 that is positive but too large. Each
  // gives null instead of a bitmap.
  for (const auto& [width, height] : {std::pair{0, 16}, {16, -1}, {1 << 20, 16}}) {
    EXPECT_EQ(Toolkit().CreateBitmap(width, height), nullptr) << width << "x" << height;
  }
}

TEST(QtImages, SvgFileHasNoPixelsButASizeInPoints) {
  const std::string path = ResourceFolder() + "drawing.svg";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is loaded.
  std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                      << R"(<rect width="20" height="10" fill="#000"/></svg>)";
  auto rep = Toolkit().LoadImageRep(path);
  ASSERT_NE(rep, nullptr);
  // Zero pixels marks a drawing without a fixed resolution; callers have to take its size from the
  // points.
  EXPECT_EQ(rep->PixelsWide(), 0);
  EXPECT_EQ(rep->PixelsHigh(), 0);
  EXPECT_DOUBLE_EQ(rep->WidthPoints(), 20);
  EXPECT_DOUBLE_EQ(rep->HeightPoints(), 10);
}

TEST(QtImages, FilesThatAreNoImagesGiveNothing) {
  const std::string garbage = ResourceFolder() + "garbage.png";
  // The content begins like a PNG signature, so neither the extension nor the first bytes are
  // enough to make it an image.
  std::ofstream(garbage) << "\x89PNG but not really";
  // The last path is the folder itself, which exists but is not a file.
  for (const std::string& path : {garbage, ResourceFolder() + "missing.png", ResourceFolder()}) {
    EXPECT_EQ(Toolkit().LoadImageRep(path), nullptr) << path;
  }
}

TEST(QtImages, SymbolsComeFromOurResourceFolderOnly) {
  // The symbol name is the file name without its extension, so this file is what "display" finds
  // below.
  WriteIconWithAlpha("display.png");
  auto symbol = Toolkit().SymbolImage("display");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(static_cast<QtImage&>(*symbol).Pixels().size(), QSize(32, 32));
  auto copy = symbol->Copy();
  ASSERT_NE(copy, nullptr);
  // A copy is a separate object with its own owner.
  EXPECT_NE(copy.get(), symbol.get());
  // Names with a dot or a slash and the empty name give null, so a name cannot lead out of the
  // folder.
  for (const char* name : {"display.2", "", "../qoz-var/display", ".hidden"}) {
    EXPECT_EQ(Toolkit().SymbolImage(name), nullptr) << name;
  }
}

TEST(QtImages, IconGivesItsDrawingAtTheAskedSizeButNeverEnlargesIt) {
  QImage pixels(28, 28, QImage::Format_RGBA8888);
  pixels.fill(QColor(255, 0, 0, 255));
  const QIcon icon = QtImage(pixels, 14, 14).ToIcon(QColor(0, 0, 0));
  // The drawing is 28 pixels square. Asking for 64 gives 28, as it is not scaled up, and asking
  // for 20 x 10 gives 10 x 10, because the shorter side limits a square.
  const struct {
    QSize asked;
    QSize given;
  } cases[] = {
      {{16, 16}, {16, 16}}, {{28, 28}, {28, 28}}, {{64, 64}, {28, 28}}, {{20, 10}, {10, 10}}};
  for (const auto& each : cases) {
    EXPECT_EQ(icon.pixmap(each.asked).size(), each.given) << each.asked.width();
    // actualSize has to agree with the pixmap, since callers may lay out by it before drawing.
    EXPECT_EQ(icon.actualSize(each.asked), each.given) << each.asked.width();
  }
  // The disabled state must look different from the normal one at the same size.
  EXPECT_NE(icon.pixmap(16, QIcon::Disabled).toImage(), icon.pixmap(16).toImage());
}

}  // namespace
}  // namespace qozvar
