/*
 * Stands in for images, image files and bitmaps without holding any pixels. Images carry a name, a
 * size and a template flag. A bitmap turns each drawing call into a line of text, kept both in its
 * record and in the shared log, so the order of drawing can be compared with other calls.
 */
#include "platform/fake/fake_images.h"

#include <sstream>

namespace qozvar {

std::string SizeText(double width, double height) {
  std::ostringstream text;
  // Default stream formatting drops a zero fraction, so 16.0 gives "16" and 12.5 stays "12.5"; it
  // keeps six significant digits.
  text << width << "x" << height;
  return text.str();
}

FakeImage::FakeImage(std::string name, SharedCallLog log, bool copy_fails)
    : name_(std::move(name)), log_(std::move(log)), copy_fails_(copy_fails) {}

FakeImage::~FakeImage() { log_->Add("image.Release " + name_); }

std::unique_ptr<Image> FakeImage::Copy() const {
  if (copy_fails_) return nullptr;
  // The copy does not inherit `copy_fails_`, so it can be copied itself, and it logs its own
  // release under the same name.
  auto copy = std::make_unique<FakeImage>(name_, log_);
  copy->width_points_ = width_points_;
  copy->height_points_ = height_points_;
  copy->is_template_ = is_template_;
  return copy;
}

void FakeImage::SetSize(double width_points, double height_points) {
  width_points_ = width_points;
  height_points_ = height_points;
}

void FakeImage::SetTemplate(bool is_template) { is_template_ = is_template; }

void FakeImageRep::SetSize(double width_points, double height_points) {
  file_.width_points = width_points;
  file_.height_points = height_points;
}

// The record is held by reference and written to until the destructor has run, so it must outlive
// the bitmap.
FakeBitmap::FakeBitmap(FakeBitmapRecord& record, SharedCallLog log, bool drawing_fails,
                       bool has_native_image)
    : record_(record), log_(std::move(log)), drawing_fails_(drawing_fails) {
  if (has_native_image) {
    native_ = std::make_unique<FakeImage>("bitmap", log_);
    // One point per pixel to start with: a 32x32 pixel bitmap gives an image of 32x32 points.
    native_->SetSize(static_cast<double>(record.pixel_width),
                     static_cast<double>(record.pixel_height));
  }
}

FakeBitmap::~FakeBitmap() {
  // Released by hand because members are destroyed only after this body; the log thus shows the
  // image's release before "bitmap.Free".
  native_.reset();
  record_.freed = true;
  log_->Add("bitmap.Free");
}

void FakeBitmap::Step(std::string step) {
  // Logged first, since the next line moves the text away.
  log_->Add("bitmap." + step);
  record_.steps.push_back(std::move(step));
}

bool FakeBitmap::BeginDrawing() {
  Step(drawing_fails_ ? "begin failed" : "begin");
  return !drawing_fails_;
}

void FakeBitmap::DrawAt(const ImageRep& rep, double x, double y) {
  std::ostringstream step;
  step << "draw " << SizeText(rep.WidthPoints(), rep.HeightPoints()) << " at " << x << "," << y;
  Step(step.str());
}

void FakeBitmap::UnpremultiplyInPlace() { Step("unpremultiply"); }

void FakeBitmap::EndDrawing() { Step("end"); }

}  // namespace qozvar
