// The toolkit on Qt 6: menus, the event queue, the tray, images, sound, alerts, links and
// user defaults for the program on a Linux desktop.
#pragma once

#include <QApplication>
#include <QString>
#include <memory>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_keep_mode_dialog.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_sound_module.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/toolkit.h"

namespace qozvar {

class QtToolkit final : public QtMenuServices, public QtEventServices, public ApplicationServices {
 public:
  // `argc` and `argv` must outlive the toolkit (QApplication keeps them). `resource_folder`
  // holds our own symbols ("display.png", "display.2.png") and the status icon,
  // `module_folder` the modules opened when first needed (the sound player).
  QtToolkit(int& argc, char** argv, std::string resource_folder, std::string module_folder);
  ~QtToolkit() override;

  // Creates the QApplication; until then nothing of Qt is touched.
  void Startup() override;
  void Cleanup() override;
  // Images drawn from `file_path` carry `theme_name`, so a panel that knows the icon by that
  // name can paint it in its own colour; only when the icon theme beside our resources
  // (share/icons/hicolor) has that icon.
  void NameThemeIcon(const std::string& file_path, const std::string& theme_name);
  // The file for the user defaults, set before Startup; without one Qt picks its place.
  void UseSettingsFile(const std::string& path) { settings_file_ = QString::fromStdString(path); }
  // Linux has no Dock; a tray program simply opens no window.
  void SetAccessoryActivationPolicy() override {}
  UserDefaults* StandardUserDefaults() override { return user_defaults_.get(); }

  StatusBar* SystemStatusBar() override;
  std::unique_ptr<ImageRep> LoadImageRep(const std::string& path) override;
  std::unique_ptr<Bitmap> CreateBitmap(std::int64_t pixel_width,
                                       std::int64_t pixel_height) override;
  std::unique_ptr<Image> SymbolImage(const std::string& name) override;

  std::unique_ptr<Sound> LoadSound(const std::string& path) override;
  int RunAlert(const AlertRequest& alert) override;
  void ShowMessageAlert(const std::string& title, const std::string& text, int style) override;
  void ShowKeepModeDialog(const KeepModeQuestion& question,
                          std::function<void(KeepModeAnswer)> answered) override;
  void RaiseKeepModeDialog() override { keep_mode_dialog_.Raise(); }
  void CloseKeepModeDialog() override { keep_mode_dialog_.Close(); }
  void ActivateApplication() override;
  void Beep() override;
  bool OpenUrl(const std::string& url) override;

 private:
  int& argc_;
  char** argv_;
  QString resource_folder_;
  QString settings_file_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QtUserDefaults> user_defaults_;
  QtStatusBar status_bar_;
  QtSoundModule sound_module_;
  QtKeepModeDialog keep_mode_dialog_;
  QString themed_file_;
  QString theme_name_;
};

}  // namespace qozvar
