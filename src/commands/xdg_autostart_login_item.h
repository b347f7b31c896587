// Start at login through an XDG autostart entry: a desktop file the session starts at login.
#pragma once

#include <string>
#include <string_view>

#include "commands/login_item_path.h"

namespace qozvar {

// The user's configuration folder, ending with "/": xdg_config_home when it is an absolute
// path, else home_folder followed by ".config/". Empty when neither gives an absolute path.
std::string XdgConfigHomeFolder(std::string_view xdg_config_home, std::string_view home_folder);
// XdgConfigHomeFolder of this process's XDG_CONFIG_HOME and home folder.
std::string UserConfigFolder();

class XdgAutostartLoginItem final : public LoginItem {
 public:
  // config_home: the folder XdgConfigHomeFolder gives; the entry goes into its autostart/.
  explicit XdgAutostartLoginItem(std::string config_home);

  // Creates config_home and its autostart/ (mode 0700) when missing, nothing above them.
  bool TurnOn(const std::string& app_path) override;
  bool TurnOff() override;
  bool IsOn() const override;
  const std::string& FilePath() const override { return entry_file_; }

 private:
  std::string config_home_;
  std::string autostart_folder_;
  std::string entry_file_;
};

}  // namespace qozvar
