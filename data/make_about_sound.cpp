// Build-time tool: writes the About box's sound, a soft two-tone chime of 0.4 s, as a 16-bit
// mono PCM WAV file. Usage: qozvar_make_about_sound OUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;

struct Tone {
  double start_s;
  double length_s;
  double frequency_hz;
};

// A rising fifth; each tone fades in quickly and decays so that nothing clicks.
constexpr Tone kTones[] = {{0.0, 0.16, 880.0}, {0.12, 0.28, 1318.5}};
constexpr double kTotalSeconds = 0.4;

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qozvar_make_about_sound OUT.wav\n");
    return 2;
  }
  const auto frames = static_cast<std::uint32_t>(kTotalSeconds * kSampleRate);
  std::vector<std::uint8_t> wav;
  const std::uint32_t data_bytes = frames * 2;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLittleEndian(wav, 36 + data_bytes, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittleEndian(wav, 16, 4);               // format chunk size
  PutLittleEndian(wav, 1, 2);                // PCM
  PutLittleEndian(wav, 1, 2);                // mono
  PutLittleEndian(wav, kSampleRate, 4);      // frames per second
  PutLittleEndian(wav, kSampleRate * 2, 4);  // bytes per second
  PutLittleEndian(wav, 2, 2);                // bytes per frame
  PutLittleEndian(wav, 16, 2);               // bits per sample
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLittleEndian(wav, data_bytes, 4);

  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const double t = frame / static_cast<double>(kSampleRate);
    double sample = 0.0;
    for (const Tone& tone : kTones) {
      const double local = t - tone.start_s;
      if (local < 0.0 || local >= tone.length_s) continue;
      const double attack = std::fmin(1.0, local / 0.005);
      const double decay = std::exp(-4.0 * local / tone.length_s) * (1.0 - local / tone.length_s);
      sample +=
          0.35 * attack * decay * std::sin(2.0 * std::numbers::pi * tone.frequency_hz * local);
    }
    const auto value =
        static_cast<std::int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, sample)) * 32767.0));
    PutLittleEndian(wav, static_cast<std::uint16_t>(value), 2);
  }

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "qozvar_make_about_sound: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
  return (std::fclose(file) == 0 && written) ? 0 : 1;
}
