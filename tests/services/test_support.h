// What the services' tests share besides the scratch folder: byte-exact reads and writes that
// fail the test, and nodes that are not regular files.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar::testing {

void WriteBytes(const std::string& path, std::string_view bytes);
// The file's bytes; fails the test when it cannot be read.
std::string ReadBytes(const std::string& path);

// A FIFO, or a device node of `type` (S_IFCHR, S_IFBLK) with the device's numbers, mode 0600;
// false when it cannot be made (a device needs the right to make nodes).
bool MakeNode(const std::string& path, mode_t type, dev_t device = 0);

}  // namespace qozvar::testing
