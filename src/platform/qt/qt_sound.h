// The About sound on Qt Multimedia.
#pragma once

#include <QSoundEffect>
#include <QString>
#include <memory>

#include "platform/toolkit.h"

namespace qozvar {

// A WAV file played asynchronously. Without an audio device it stays silent: QSoundEffect
// reports an error and plays nothing, it never blocks.
class QtSound final : public Sound {
 public:
  // Null when there is no such file.
  static std::unique_ptr<QtSound> Load(const QString& path);

  void SetLoops(bool loops) override;
  void SetCurrentTime(double seconds) override;
  void Play() override;
  void Stop() override;

 private:
  explicit QtSound(const QString& path);

  QSoundEffect effect_;
};

}  // namespace qozvar
