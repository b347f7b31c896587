#include "platform/qt/qt_sound.h"

#include <QFileInfo>
#include <QUrl>

namespace qozvar {

std::unique_ptr<QtSound> QtSound::Load(const QString& path) {
  if (!QFileInfo(path).isFile()) return nullptr;
  return std::unique_ptr<QtSound>(new QtSound(path));
}

QtSound::QtSound(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }

void QtSound::SetLoops(bool loops) { effect_.setLoopCount(loops ? QSoundEffect::Infinite : 1); }

// QSoundEffect always starts from the beginning, which is the only position asked for.
void QtSound::SetCurrentTime(double /*seconds*/) {}

void QtSound::Play() { effect_.play(); }

void QtSound::Stop() { effect_.stop(); }

}  // namespace qozvar
