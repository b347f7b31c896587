/*
 * Stores integers through one QSettings object, and takes the language list from the environment
 * rather than from that store.
 */
#include "platform/qt/qt_user_defaults.h"

#include "services/preferred_languages.h"

namespace qozvar {

// With an empty path QSettings derives its place from the organization and application names, so
// QtToolkit::Startup sets both before constructing this.
QtUserDefaults::QtUserDefaults(const QString& file_path)
    : settings_(file_path.isEmpty()
                    ? std::make_unique<QSettings>()
                    : std::make_unique<QSettings>(file_path, QSettings::NativeFormat)) {}

std::int64_t QtUserDefaults::IntegerForKey(const std::string& key) {
  bool ok = false;
  const qlonglong value = settings_->value(QString::fromStdString(key)).toLongLong(&ok);
  // A missing key and text that is no integer, such as "12x", both read as 0.
  return ok ? value : 0;
}

void QtUserDefaults::SetInteger(const std::string& key, std::int64_t value) {
  settings_->setValue(QString::fromStdString(key), static_cast<qlonglong>(value));
}

void QtUserDefaults::Synchronize() { settings_->sync(); }

std::string QtUserDefaults::FilePath() const { return settings_->fileName().toStdString(); }

// The locale's variables, read as a command run without the tray reads them, so that both
// choose one language.
std::optional<std::vector<std::optional<std::string>>> QtUserDefaults::PreferredLanguages() {
  std::vector<std::optional<std::string>> languages = PreferredLanguagesFromEnvironment();
  // Callers get nullopt for no languages, never an empty list.
  if (languages.empty()) return std::nullopt;
  return languages;
}

}  // namespace qozvar
