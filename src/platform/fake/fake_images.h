// Images of the fake toolkit: plain records of what was asked of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/call_log.h"
#include "platform/toolkit.h"

namespace qozvar {

class FakeImage final : public Image {
 public:
  // `name` says where the image came from: a symbol's name, or "bitmap".
  FakeImage(std::string name, SharedCallLog log, bool copy_fails = false);
  ~FakeImage() override;

  std::unique_ptr<Image> Copy() const override;
  void SetSize(double width_points, double height_points) override;
  void SetTemplate(bool is_template) override;

  const std::string& Name() const { return name_; }
  double WidthPoints() const { return width_points_; }
  double HeightPoints() const { return height_points_; }
  bool IsTemplate() const { return is_template_; }

 private:
  std::string name_;
  SharedCallLog log_;
  bool copy_fails_;
  double width_points_ = 0.0;
  double height_points_ = 0.0;
  bool is_template_ = false;
};

// What a test says an image file decodes to.
struct FakeImageFile {
  std::int64_t pixels_wide = 0;  // 0 for a resolution-independent file
  std::int64_t pixels_high = 0;
  double width_points = 0.0;  // the file's own size
  double height_points = 0.0;
  bool has_alpha = true;
};

class FakeImageRep final : public ImageRep {
 public:
  explicit FakeImageRep(const FakeImageFile& file) : file_(file) {}

  std::int64_t PixelsWide() const override { return file_.pixels_wide; }
  std::int64_t PixelsHigh() const override { return file_.pixels_high; }
  double WidthPoints() const override { return file_.width_points; }
  double HeightPoints() const override { return file_.height_points; }
  void SetSize(double width_points, double height_points) override;
  bool HasAlpha() const override { return file_.has_alpha; }

 private:
  FakeImageFile file_;
};

// What became of one bitmap; kept after the bitmap itself is freed. Its drawing steps are
// "begin" (or "begin failed"), "draw 16x16 at 0,0" (the drawn rep's size in points),
// "unpremultiply" and "end".
struct FakeBitmapRecord {
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  std::vector<std::string> steps;
  bool freed = false;
};

class FakeBitmap final : public Bitmap {
 public:
  FakeBitmap(FakeBitmapRecord& record, SharedCallLog log, bool drawing_fails,
             bool has_native_image);
  ~FakeBitmap() override;

  bool BeginDrawing() override;
  void DrawAt(const ImageRep& rep, double x, double y) override;
  void UnpremultiplyInPlace() override;
  void EndDrawing() override;
  Image* NativeImage() override { return native_.get(); }

  const FakeBitmapRecord& Record() const { return record_; }

 private:
  void Step(std::string step);

  FakeBitmapRecord& record_;
  SharedCallLog log_;
  bool drawing_fails_;
  std::unique_ptr<FakeImage> native_;
};

// "16x16", or "12.5x16" for sizes that are not whole.
std::string SizeText(double width, double height);

}  // namespace qozvar
