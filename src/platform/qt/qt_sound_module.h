// The About sound on Qt Multimedia, in a module of its own that is opened when a sound is first
// loaded: linked into the program, Qt Multimedia and the audio libraries under it would cost
// every start-up time and memory for a sound that the About box alone plays.
#pragma once

#include <QString>
#include <memory>

#include "platform/toolkit.h"

// The module's one entry point: a new sound playing the WAV file at `path`, null when there is
// no such file. The caller owns the sound.
extern "C" using NewQtSoundFunction = qozvar::Sound * (const char* path);
inline constexpr char kNewQtSoundSymbol[] = "qozvar_new_qt_sound";

namespace qozvar {

class QtSoundModule {
 public:
  // `module_file`: the module's path; empty for none.
  explicit QtSoundModule(QString module_file);

  // The sound in `path`; null when there is no such file or the module cannot be opened (a
  // warning says why, once). Only with a QCoreApplication.
  std::unique_ptr<Sound> Load(const QString& path);

 private:
  QString module_file_;
  bool opened_ = false;
  // Never closed: Qt Multimedia keeps threads and objects of its own to the end of the process.
  NewQtSoundFunction* new_sound_ = nullptr;
};

}  // namespace qozvar
