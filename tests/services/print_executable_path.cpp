// Prints "ready" once it runs, then ExecutablePath once the file named by its argument exists
// (at most ten seconds on), so a test can replace or remove this program's file while it runs.
#include <unistd.h>

#include <cstdio>

#include "services/files.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The test changes the file only once this line came: the program runs from it by then.
  std::puts("ready");
  std::fflush(stdout);
  for (int waited = 0; waited < 1000 && access(argv[1], F_OK) != 0; ++waited) usleep(10000);
  std::puts(qozvar::ExecutablePath(argv[0]).c_str());
  return 0;
}
