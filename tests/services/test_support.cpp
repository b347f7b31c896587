/*
 * Reads and writes whole files in binary mode and makes special nodes for tests. File errors are
 * recorded as non-fatal failures, so the calling test carries on after them.
 */
#include "services/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qozvar::testing {

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool MakeNode(const std::string& path, mode_t type, dev_t device) {
  // A FIFO needs no privileges and has no device numbers, so `device` is ignored here.
  if (type == S_IFIFO) return mkfifo(path.c_str(), 0600) == 0;
  return mknod(path.c_str(), type | 0600, device) == 0;
}

}  // namespace qozvar::testing
