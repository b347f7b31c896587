// Shared by the fuzz targets: real scratch files, EDID checksums, and reporting a broken
// property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qozvar::fuzz {

// `name` inside a private folder of this process, made at first use and removed at exit.
std::string ScratchPath(std::string_view name);

// Replaces the file at path with the bytes. Aborts on failure: a run on a file that is not
// there would test nothing.
void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
void WriteWholeFile(const std::string& path, std::string_view bytes);

// The file's bytes; aborts when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Sets the last byte of the EDID base block at the start of `block` (at least kEdidBlockSize
// bytes) so that the block's bytes add up to 0 modulo 256.
void SetEdidChecksum(std::span<std::uint8_t> block);

// A command's two operands, DISPLAY and MODE, from one input: the bytes before its first NUL
// and those after it ("" when there is none).
struct Operands {
  std::string_view display;
  std::string_view mode;
};
Operands OperandsOf(const std::uint8_t* data, std::size_t size);

// Reports a broken property and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what);

}  // namespace qozvar::fuzz
