#include "platform/qt/qt_toolkit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <clocale>

#include "platform/qt/qt_alerts.h"
#include "platform/qt/qt_images.h"

namespace qozvar {

namespace {

// Far beyond any icon; keeps a damaged size from asking for gigabytes.
constexpr std::int64_t kLargestBitmapSide = 4096;

// Resolves links and ".." so that two spellings of one file compare equal; empty when the path
// does not exist.
QString CanonicalPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

void DropMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                 const QString& /*message*/) {}

}  // namespace

QtToolkit::QtToolkit(int& argc, char** argv, std::string resource_folder, std::string module_folder)
    : QtMenuServices([this](MenuItemId id) { PushMenuEvent(id); }),
      argc_(argc),
      argv_(argv),
      resource_folder_(QString::fromStdString(resource_folder)),
      sound_module_(module_folder.empty() ? QString()
                                          : QString::fromStdString(module_folder) +
                                                QStringLiteral(QOZVAR_QT_SOUND_MODULE_NAME)) {}

QtToolkit::~QtToolkit() {
  // Everything made of Qt goes before the QApplication does.
  keep_mode_dialog_.Close();
  DeleteAllMenus();
  DisconnectFromApplication();
  user_defaults_.reset();
  application_.reset();
}

void QtToolkit::Startup() {
  // A second call changes nothing, as a process can hold just one QApplication.
  if (application_) return;
  // Qt derives its default settings location from these names, so they are set before the user
  // defaults are made.
  QCoreApplication::setOrganizationName(QStringLiteral("com.tamo"));
  QCoreApplication::setApplicationName(QStringLiteral("Qoz-Var"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.tamo.Qoz-Var"));
  application_ = std::make_unique<QApplication>(argc_, argv_);
  // A tray program lives on when its last alert closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // QApplication takes the user's locale for everything; numbers stay in the C form.
  std::setlocale(LC_NUMERIC, "C");
  user_defaults_ = std::make_unique<QtUserDefaults>(settings_file_);
  ConnectToApplication();
}

void QtToolkit::Cleanup() {
  if (user_defaults_) user_defaults_->Synchronize();
  ReleaseAllMenus();
  // Objects released with deleteLater wait for an event loop that may not run again, so their
  // deletion is carried out here.
  if (application_) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtToolkit::NameThemeIcon(const std::string& file_path, const std::string& theme_name) {
  // Where the icon is not beside our resources, hosts would find nothing by that name.
  const QString name = QString::fromStdString(theme_name);
  // The text is appended directly, so the resource folder has to end in a slash: "/usr/share/app/"
  // leads to "/usr/share/icons".
  const QString folder = CanonicalPath(resource_folder_ + QStringLiteral("../icons"));
  const QString icon =
      folder + QStringLiteral("/hicolor/symbolic/apps/") + name + QStringLiteral(".svg");
  // Returning before the members are set leaves any earlier name and folder in place.
  if (folder.isEmpty() || !QFileInfo::exists(icon)) return;
  themed_file_ = CanonicalPath(QString::fromStdString(file_path));
  theme_name_ = name;
  // Hosts look the name up in this folder, wherever the program is installed.
  status_bar_.SetIconThemeFolder(folder);
}

StatusBar* QtToolkit::SystemStatusBar() { return application_ ? &status_bar_ : nullptr; }

std::unique_ptr<ImageRep> QtToolkit::LoadImageRep(const std::string& path) {
  const QString file = QString::fromStdString(path);
  auto rep = QtImageRep::Load(file);
  // An unset themed file is empty, as is the canonical form of a missing path, so the empty case
  // is ruled out before comparing.
  if (rep && !themed_file_.isEmpty() && CanonicalPath(file) == themed_file_) {
    rep->SetThemeName(theme_name_);
  }
  return rep;
}

std::unique_ptr<Bitmap> QtToolkit::CreateBitmap(std::int64_t pixel_width,
                                                std::int64_t pixel_height) {
  // The range is checked in 64 bits, before the casts to int could cut a large value short. A side
  // of 4096 still passes, 4097 does not.
  if (pixel_width < 1 || pixel_height < 1 || pixel_width > kLargestBitmapSide ||
      pixel_height > kLargestBitmapSide) {
    return nullptr;
  }
  auto bitmap =
      std::make_unique<QtBitmap>(static_cast<int>(pixel_width), static_cast<int>(pixel_height));
  // Null pixels mean that the image could not be allocated, which callers see as the same null as
  // a refused size.
  if (bitmap->Pixels().isNull()) return nullptr;
  return bitmap;
}

std::unique_ptr<Image> QtToolkit::SymbolImage(const std::string& name) {
  const QString symbol = QString::fromStdString(name);
  // A symbol is a bare file name: a slash or a leading dot would let it lead out of the resource
  // folder or to a hidden file.
  if (symbol.isEmpty() || symbol.contains(QLatin1Char('/')) ||
      symbol.startsWith(QLatin1Char('.'))) {
    return nullptr;
  }
  const QDir folder(resource_folder_);
  // PNG is tried before SVG, and a file that fails to load or render passes the turn to the next
  // extension.
  for (const char* extension : {".png", ".svg"}) {
    auto rep = QtImageRep::Load(folder.filePath(symbol + QLatin1String(extension)));
    if (!rep) continue;
    // A drawing without pixels of its own is rendered at two pixels per point.
    const bool vector = rep->PixelsWide() == 0;
    // A vector drawing of 16 by 16 points becomes 32 by 32 pixels, while the image made below
    // keeps its size of 16 points.
    const int width = static_cast<int>(rep->WidthPoints() * (vector ? 2 : 1));
    const int height = static_cast<int>(rep->HeightPoints() * (vector ? 2 : 1));
    QImage pixels = rep->Render(width, height);
    if (pixels.isNull()) continue;
    return std::make_unique<QtImage>(std::move(pixels), rep->WidthPoints(), rep->HeightPoints());
  }
  return nullptr;
}

std::unique_ptr<Sound> QtToolkit::LoadSound(const std::string& path) {
  if (!application_) return nullptr;
  return sound_module_.Load(QString::fromStdString(path));
}

int QtToolkit::RunAlert(const AlertRequest& alert) {
  // With no application there is nobody to ask, so the caller gets the first button as the answer.
  if (!application_) return kFirstAlertButton;
  return RunQtAlert(alert);
}

void QtToolkit::ShowMessageAlert(const std::string& title, const std::string& text, int style) {
  if (application_) ShowQtMessageAlert(title, text, style);
}

void QtToolkit::ShowKeepModeDialog(const KeepModeQuestion& question,
                                   std::function<void(KeepModeAnswer)> answered) {
  // Without Qt nobody can answer: the mode goes back as after the countdown.
  if (!application_) {
    answered(KeepModeAnswer::kTimedOut);
    return;
  }
  keep_mode_dialog_.Show(question, std::move(answered));
}

void QtToolkit::ActivateApplication() {
  if (application_) RaiseQtWindows();
}

void QtToolkit::Beep() {
  if (application_) QApplication::beep();
}

bool QtToolkit::OpenUrl(const std::string& url) {
  if (!application_) return false;
  const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url));
  if (!address.isValid()) return false;
  // Qt's warning that it found no browser would come before, and say less than, the line the
  // caller writes when this fails.
  const QtMessageHandler previous = qInstallMessageHandler(DropMessage);
  const bool opened = QDesktopServices::openUrl(address);
  qInstallMessageHandler(previous);
  return opened;
}

}  // namespace qozvar
