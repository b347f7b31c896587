// The user defaults on QSettings in its native (INI) form, and the user's language list.
#pragma once

#include <QSettings>
#include <memory>

#include "platform/toolkit.h"

namespace qozvar {

class QtUserDefaults final : public UserDefaults {
 public:
  // The settings in file_path; an empty path takes Qt's own place for them.
  explicit QtUserDefaults(const QString& file_path);

  std::int64_t IntegerForKey(const std::string& key) override;
  void SetInteger(const std::string& key, std::int64_t value) override;
  void Synchronize() override;
  std::string FilePath() const override;
  // The user's UI languages as Qt reads them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), in BCP 47
  // form: "de_DE.UTF-8" gives "de-DE".
  std::optional<std::vector<std::optional<std::string>>> PreferredLanguages() override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace qozvar
