/*
 * Opens the sound module at the first load of an existing file and keeps its entry point for later
 * loads.
 */
#include "platform/qt/qt_sound_module.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QtDebug>

namespace qozvar {

QtSoundModule::QtSoundModule(QString module_file) : module_file_(std::move(module_file)) {}

std::unique_ptr<Sound> QtSoundModule::Load(const QString& path) {
  if (!QFileInfo(path).isFile()) return nullptr;
  if (!opened_ && !module_file_.isEmpty()) {
    // Set before the attempt, so a failed open is neither retried nor warned about again; later
    // loads just return null.
    opened_ = true;
    void* module = dlopen(QFile::encodeName(module_file_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) {
      new_sound_ = reinterpret_cast<NewQtSoundFunction*>(dlsym(module, kNewQtSoundSymbol));
    }
    if (new_sound_ == nullptr) qWarning("No sound: %s", dlerror());
  }
  if (new_sound_ == nullptr) return nullptr;
  return std::unique_ptr<Sound>(new_sound_(QFile::encodeName(path).constData()));
}

}  // namespace qozvar
