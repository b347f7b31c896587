// The sound module: QSoundEffect behind the toolkit's Sound. Built as its own shared module and
// opened by QtSoundModule, so only this file links Qt Multimedia.
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt/qt_sound_module.h"

namespace qozvar {
namespace {

// A WAV file played asynchronously. Without an audio device it stays silent: QSoundEffect
// reports an error and plays nothing, it never blocks.
class QtSound final : public Sound {
 public:
  explicit QtSound(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }

  void SetLoops(bool loops) override { effect_.setLoopCount(loops ? QSoundEffect::Infinite : 1); }
  void Play() override { effect_.play(); }
  void Stop() override { effect_.stop(); }

 private:
  QSoundEffect effect_;
};

}  // namespace
}  // namespace qozvar

// Declared through the type the loader looks it up as, so the two cannot drift apart.
extern "C" __attribute__((visibility("default"))) NewQtSoundFunction qozvar_new_qt_sound;

qozvar::Sound* qozvar_new_qt_sound(const char* path) {
  const QString file = QFile::decodeName(path);
  if (!QFileInfo(file).isFile()) return nullptr;
  return new qozvar::QtSound(file);
}
