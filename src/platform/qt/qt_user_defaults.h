// The user defaults on QSettings ("com.tamo", "Qoz-Var"), and the user's language list.
#pragma once

#include <QSettings>

#include "platform/toolkit.h"

namespace qozvar {

class QtUserDefaults final : public UserDefaults {
 public:
  QtUserDefaults();

  std::int64_t IntegerForKey(const std::string& key) override;
  void SetInteger(const std::string& key, std::int64_t value) override;
  void Synchronize() override;
  std::string FilePath() const override;
  // The user's UI languages as Qt reads them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), in BCP 47
  // form: "de_DE.UTF-8" gives "de-DE".
  std::optional<std::vector<std::optional<std::string>>> PreferredLanguages() override;

 private:
  QSettings settings_;
};

}  // namespace qozvar
