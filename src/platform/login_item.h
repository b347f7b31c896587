// The form in which the program asks the desktop to start it at login.
#pragma once

#include <string>

namespace qozvar {

// One login item of the program's own. Failures leave the item as it was and give false.
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  // Makes the desktop start app_path (UTF-8) at each login; an existing item is replaced.
  virtual bool TurnOn(const std::string& app_path) = 0;
  // Removes the item; true when there is none afterwards.
  virtual bool TurnOff() = 0;
  // Whether the item is there now (the user may have removed it by hand).
  virtual bool IsOn() const = 0;
  // The file that holds the item (UTF-8).
  virtual const std::string& FilePath() const = 0;
};

}  // namespace qozvar
