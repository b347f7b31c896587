// User defaults, the language list and the sound on Qt.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/qt_sound_module.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ResourceFolder;
using testing::Toolkit;

TEST(QtUserDefaults, KeepsIntegersInTheFileWhoseExistenceIsTested) {
  UserDefaults* defaults = Toolkit().StandardUserDefaults();
  ASSERT_NE(defaults, nullptr);
  const std::string path = defaults->FilePath();
  // The test environment points XDG_CONFIG_HOME into its own scratch folder before the toolkit
  // starts, so the settings of whoever runs the tests stay untouched.
  EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/com.tamo/Qoz-Var.conf");
  // Has to come before the first SetInteger: an absent key reads as 0.
  EXPECT_EQ(defaults->IntegerForKey("Login"), 0) << "absent";
  defaults->SetInteger("Login", 1);
  // Written out before the file is looked for, since a value just set need not be on disk yet.
  defaults->Synchronize();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  EXPECT_EQ(defaults->IntegerForKey("Login"), 1);
  // The lowest 64-bit value shows that nothing narrower is used on the way to the store and back.
  defaults->SetInteger("Login", INT64_MIN);
  EXPECT_EQ(defaults->IntegerForKey("Login"), INT64_MIN);
}

TEST(QtUserDefaults, PreferredLanguagesStartWithTheUserLocaleInBcp47Form) {
  const auto languages = Toolkit().StandardUserDefaults()->PreferredLanguages();
  ASSERT_TRUE(languages.has_value());
  ASSERT_FALSE(languages->empty());
  // "de_DE.UTF-8" loses its encoding and takes a hyphen for the underscore.
  EXPECT_EQ(languages->front(), "de-DE") << "from LC_ALL=" << testing::kTestLocale;
}

// 0.1 s of silence, 8-bit mono.
std::string WriteShortWav(const std::string& name) {
  const std::string path = ResourceFolder() + name;
  // At 8000 samples a second, 800 last 0.1 s; with one byte each, the count is also the data size.
  const std::uint32_t samples = 800;
  std::ofstream out(path, std::ios::binary);
  // Low byte first, as RIFF wants: 8000 (0x1F40) in four bytes becomes 40 1F 00 00.
  auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  out << "RIFF";
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data header,
  // then the samples, 836 in all.
  put(36 + samples, 4);
  out << "WAVEfmt ";
  for (const auto& [value, bytes] : std::vector<std::pair<std::uint32_t, int>>{
           {16, 4}, {1, 2}, {1, 2}, {8000, 4}, {8000, 4}, {1, 2}, {8, 2}}) {
    put(value, bytes);
  }
  out << "data";
  put(samples, 4);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80, not 0.
  for (std::uint32_t i = 0; i < samples; ++i) out.put(static_cast<char>(0x80));
  return path;
}

TEST(QtSound, PlaysAndStopsWithoutAnAudioDevice) {
  EXPECT_EQ(Toolkit().LoadSound(ResourceFolder() + "missing.wav"), nullptr);
  auto sound = Toolkit().LoadSound(WriteShortWav("chime.wav"));
  ASSERT_NE(sound, nullptr);
  sound->SetLoops(false);
  sound->Play();
  QCoreApplication::processEvents();
  sound->Stop();
  QCoreApplication::processEvents();
}

TEST(QtSound, IsSilentWhenThePlayerModuleCannotBeOpened) {
  const QString wav = QString::fromStdString(WriteShortWav("chime.wav"));
  // A file that exists but holds no library, so opening fails on its content rather than its
  // absence.
  const QString not_a_module = QString::fromStdString(WriteShortWav("not-a-module.so"));
  for (const QString& module :
       {QString(), QString::fromStdString(ResourceFolder() + "missing.so"), not_a_module}) {
    EXPECT_EQ(QtSoundModule(module).Load(wav), nullptr) << module.toStdString();
  }
}

}  // namespace
}  // namespace qozvar
