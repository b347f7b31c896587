/*
 * Shared helpers for the fuzz targets: scratch files, a checksum for EDID blocks built by a
 * target, the split of one input into two operands, and the report that ends a run. A target asks
 * ScratchPath for a path and hands it to the file helpers, which call Fail when the disk lets them
 * down, so such trouble stops a run just as a broken property does. The scratch folder is the one
 * piece of state kept between calls.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/display_rules/edid.h"

namespace qozvar::fuzz {
namespace {

// Memory-backed where there is such a folder: each save flushes its file to disk, which would
// otherwise take most of a run's time.
std::filesystem::path ScratchParent() {
  // With an error_code, a missing /dev/shm gives false instead of an exception.
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp writes the final name over the X's, so it needs a string it may change.
    std::string pattern = (ScratchParent() / "qozvar-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::string ScratchPath(std::string_view name) {
  static const ScratchFolder folder;
  return (folder.Path() / name).string();
}

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check below also sees a write that fails late.
  out.close();
  if (!out) Fail("cannot write a scratch file");
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read a scratch file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void SetEdidChecksum(std::span<std::uint8_t> block) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < kEdidBlockSize; ++i)
    sum = static_cast<std::uint8_t>(sum + block[i]);
  // A sum of 0xC0 gives 0x40; a sum of 0 gives 0x100, which the cast cuts to 0.
  block[kEdidBlockSize - 1] = static_cast<std::uint8_t>(0x100 - sum);
}

Operands OperandsOf(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  // Later NULs stay in the second operand: "a\0b\0c" gives "a" and "b\0c".
  return {input.substr(0, split),
          split == std::string_view::npos ? std::string_view() : input.substr(split + 1)};
}

}  // namespace qozvar::fuzz
