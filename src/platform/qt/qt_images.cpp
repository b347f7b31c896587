#include "platform/qt/qt_images.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qozvar {

namespace {

bool IsVectorFormat(const QByteArray& format) { return format == "svg" || format == "svgz"; }

// A reader for `path`. A known suffix names the format, so that Qt neither loads every image
// plugin to ask whether it reads that format nor looks at the contents; other files are
// recognised by their contents.
void SetUpReader(QImageReader& reader, const QString& path) {
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  reader.setFileName(path);
  if (suffix != "png" && !IsVectorFormat(suffix)) return;
  reader.setFormat(suffix);
  reader.setAutoDetectImageFormat(false);
}

// One drawing at every size, handed out without Qt's pixmap cache: QIcon's own engine files
// each pixmap it gives (the tray's D-Bus menu asks for every symbol at 16 pixels) in that cache,
// whose clean-up timer then wakes the idle program every 30 seconds until the cache is empty.
class DrawingIconEngine final : public QIconEngine {
 public:
  explicit DrawingIconEngine(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}

  QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    return FittedSize(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
    const QSize fitted = FittedSize(size);
    const QPixmap sized = fitted == pixmap_.size() ? pixmap_
                                                   : pixmap_.scaled(fitted, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation);
    if (mode == QIcon::Normal || QApplication::style() == nullptr) return sized;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, sized, &option);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1;
    painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
  }

  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    return {pixmap_.size()};
  }
  QString key() const override { return QStringLiteral("qozvar-drawing"); }
  QIconEngine* clone() const override { return new DrawingIconEngine(pixmap_); }

 private:
  // The drawing's own size, made smaller to fit `size`, never larger.
  QSize FittedSize(const QSize& size) const {
    QSize fitted = pixmap_.size();
    if (fitted.width() > size.width() || fitted.height() > size.height()) {
      fitted.scale(size, Qt::KeepAspectRatio);
    }
    return fitted;
  }

  QPixmap pixmap_;
};

}  // namespace

QImage TintedToColour(const QImage& pixels, const QColor& colour) {
  QImage tinted = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), colour);
  return tinted;
}

QImage OutlinedForAnyBackground(const QImage& pixels) {
  constexpr QRgb kInk = 0xff202020;
  constexpr QRgb kOutline = 0xffffffff;
  if (pixels.isNull()) return {};
  // One pixel of outline at the 16 and 22 pixels panels show the icon at, drawn at the image's
  // own size before the tray scales it down.
  const qreal radius = std::max<qreal>(1.0, pixels.width() / 16.0);
  const QRectF inner = QRectF(pixels.rect()).adjusted(radius, radius, -radius, -radius);
  const QImage ink = TintedToColour(pixels, QColor::fromRgba(kInk));
  const QImage outline = TintedToColour(pixels, QColor::fromRgba(kOutline));
  QImage outlined(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  outlined.fill(Qt::transparent);
  QPainter painter(&outlined);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The outline is the drawing moved round a circle of `radius`, under the ink.
  constexpr int kSteps = 16;
  for (int step = 0; step < kSteps; ++step) {
    const qreal angle = 2 * std::numbers::pi * step / kSteps;
    painter.drawImage(inner.translated(radius * std::cos(angle), radius * std::sin(angle)),
                      outline);
  }
  painter.drawImage(inner, ink);
  painter.end();
  return outlined;
}

QIcon IconOfPixels(const QImage& pixels) {
  if (pixels.isNull()) return {};
  return QIcon(new DrawingIconEngine(QPixmap::fromImage(pixels)));
}

// ---------------------------------------------------------------------------------------

QtImage::QtImage(QImage pixels, double width_points, double height_points)
    : pixels_(std::move(pixels)), width_points_(width_points), height_points_(height_points) {}

std::unique_ptr<Image> QtImage::Copy() const {
  if (pixels_.isNull()) return nullptr;
  return std::make_unique<QtImage>(*this);
}

void QtImage::SetSize(double width_points, double height_points) {
  width_points_ = width_points;
  height_points_ = height_points;
  icon_ = QIcon();
}

void QtImage::SetTemplate(bool is_template) {
  is_template_ = is_template;
  icon_ = QIcon();
}

QIcon QtImage::ToIcon(const QColor& template_colour) const {
  if (pixels_.isNull()) return {};
  if (!icon_.isNull() && (!is_template_ || icon_colour_ == template_colour)) return icon_;
  QPixmap pixmap =
      QPixmap::fromImage(is_template_ ? TintedToColour(pixels_, template_colour) : pixels_);
  // Shown at its size in points: more pixels than points make it sharp on dense screens.
  if (width_points_ > 0) pixmap.setDevicePixelRatio(pixels_.width() / width_points_);
  icon_ = QIcon(new DrawingIconEngine(std::move(pixmap)));
  icon_colour_ = template_colour;
  return icon_;
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<QtImageRep> QtImageRep::Load(const QString& path) {
  QImageReader reader;
  SetUpReader(reader, path);
  if (!reader.canRead()) return nullptr;
  if (IsVectorFormat(reader.format())) {
    const QSize natural = reader.size();
    if (!natural.isValid()) return nullptr;
    return std::unique_ptr<QtImageRep>(new QtImageRep(path, QImage(), natural));
  }
  QImage pixels = reader.read();
  if (pixels.isNull()) return nullptr;
  const QSizeF size = pixels.size();
  return std::unique_ptr<QtImageRep>(new QtImageRep(path, std::move(pixels), size));
}

QtImageRep::QtImageRep(QString path, QImage pixels, QSizeF natural_size)
    : path_(std::move(path)),
      pixels_(std::move(pixels)),
      width_points_(natural_size.width()),
      height_points_(natural_size.height()) {}

std::int64_t QtImageRep::PixelsWide() const { return pixels_.isNull() ? 0 : pixels_.width(); }
std::int64_t QtImageRep::PixelsHigh() const { return pixels_.isNull() ? 0 : pixels_.height(); }

void QtImageRep::SetSize(double width_points, double height_points) {
  width_points_ = width_points;
  height_points_ = height_points;
}

bool QtImageRep::HasAlpha() const { return pixels_.isNull() || pixels_.hasAlphaChannel(); }

QImage QtImageRep::Render(int width, int height) const {
  if (!pixels_.isNull()) {
    if (pixels_.width() == width && pixels_.height() == height) return pixels_;
    return pixels_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImageReader reader;
  SetUpReader(reader, path_);
  reader.setScaledSize(QSize(width, height));
  return reader.read();
}

// ---------------------------------------------------------------------------------------

QtBitmap::QtBitmap(int pixel_width, int pixel_height)
    : pixels_(pixel_width, pixel_height, QImage::Format_RGBA8888) {
  pixels_.fill(QColor(255, 255, 255, 0));
}

bool QtBitmap::BeginDrawing() {
  if (pixels_.isNull() || painter_) return false;
  native_.reset();
  pixels_.convertTo(QImage::Format_RGBA8888_Premultiplied);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&pixels_)) {
    painter_.reset();
    return false;
  }
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  return true;
}

void QtBitmap::DrawAt(const ImageRep& rep, double x, double y) {
  const auto* qt_rep = dynamic_cast<const QtImageRep*>(&rep);
  if (!painter_ || qt_rep == nullptr) return;
  const int width = static_cast<int>(std::lround(rep.WidthPoints()));
  const int height = static_cast<int>(std::lround(rep.HeightPoints()));
  if (width <= 0 || height <= 0) return;
  painter_->drawImage(QRectF(x, y, rep.WidthPoints(), rep.HeightPoints()),
                      qt_rep->Render(width, height));
  theme_name_ = qt_rep->ThemeName();
}

void QtBitmap::UnpremultiplyInPlace() {
  if (painter_) painter_->end();
  painter_.reset();
  pixels_.convertTo(QImage::Format_RGBA8888);
}

void QtBitmap::EndDrawing() {
  // Pixels that were drawn opaque are the same in both forms, so this only finishes the
  // drawing when the caller did not unpremultiply.
  UnpremultiplyInPlace();
}

Image* QtBitmap::NativeImage() {
  if (pixels_.isNull() || painter_) return nullptr;
  if (!native_) {
    native_ = std::make_unique<QtImage>(pixels_, pixels_.width(), pixels_.height());
    native_->SetThemeName(theme_name_);
  }
  return native_.get();
}

}  // namespace qozvar
