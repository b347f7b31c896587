// Images on Qt: decoded files, the RGBA bitmap the status icon is drawn into, and the images
// handed to menus and the tray.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>

#include "platform/toolkit.h"

namespace qozvar {

// The pixels for a template image: its alpha with `colour` everywhere else.
QImage TintedToColour(const QImage& pixels, const QColor& colour);

// A template image for a place whose background the program cannot know and which never
// recolours it (a tray's pixmap): dark ink inside a light outline, the drawing made a little
// smaller so that the outline fits, so it reads on panels from black to white.
QImage OutlinedForAnyBackground(const QImage& pixels);

// `pixels` as an icon that hands out its sizes without going through Qt's pixmap cache.
QIcon IconOfPixels(const QImage& pixels);

// Pixels with a size in points; a template image keeps only its alpha and takes the colour
// of the place that shows it.
class QtImage final : public Image {
 public:
  QtImage(QImage pixels, double width_points, double height_points);

  std::unique_ptr<Image> Copy() const override;
  void SetSize(double width_points, double height_points) override;
  void SetTemplate(bool is_template) override;

  bool IsTemplate() const { return is_template_; }
  const QImage& Pixels() const { return pixels_; }
  // An icon name the desktop's theme may know this drawing by; "" when none.
  const QString& ThemeName() const { return theme_name_; }
  void SetThemeName(const QString& name) { theme_name_ = name; }
  // The icon at its size in points; a template image is painted in `template_colour`. Asked
  // again with the same colour, it is the same icon.
  QIcon ToIcon(const QColor& template_colour) const;

 private:
  QImage pixels_;
  double width_points_;
  double height_points_;
  bool is_template_ = false;
  QString theme_name_;
  // Qt keeps the scaled pixmaps of every icon apart in its pixmap cache until that is full,
  // and the menu is rebuilt, icons and all, on every display change: a new icon each time
  // would fill the cache with copies.
  mutable QIcon icon_;
  mutable QColor icon_colour_;
};

// A decoded image file. Raster files keep their pixels; an SVG file has no pixels of its own
// and is rendered at whatever size it is drawn.
class QtImageRep final : public ImageRep {
 public:
  // Null when the file cannot be read as an image.
  static std::unique_ptr<QtImageRep> Load(const QString& path);

  std::int64_t PixelsWide() const override;
  std::int64_t PixelsHigh() const override;
  double WidthPoints() const override { return width_points_; }
  double HeightPoints() const override { return height_points_; }
  void SetSize(double width_points, double height_points) override;
  bool HasAlpha() const override;

  // The drawing at `width` x `height` pixels.
  QImage Render(int width, int height) const;
  const QString& ThemeName() const { return theme_name_; }
  void SetThemeName(const QString& name) { theme_name_ = name; }

 private:
  QtImageRep(QString path, QImage pixels, QSizeF natural_size);

  QString path_;
  QImage pixels_;  // null for a resolution-independent file
  double width_points_;
  double height_points_;
  QString theme_name_;
};

// 32-bit RGBA bitmap, one pixel per point. Drawing goes through a premultiplied copy, as
// QPainter writes it; UnpremultiplyInPlace and EndDrawing bring it back to plain RGBA.
class QtBitmap final : public Bitmap {
 public:
  QtBitmap(int pixel_width, int pixel_height);

  bool BeginDrawing() override;
  void DrawAt(const ImageRep& rep, double x, double y) override;
  void UnpremultiplyInPlace() override;
  void EndDrawing() override;
  Image* NativeImage() override;

  const QImage& Pixels() const { return pixels_; }

 private:
  QImage pixels_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QtImage> native_;
  QString theme_name_;
};

}  // namespace qozvar
