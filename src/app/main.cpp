// qoz-var: the program's entry. Without a command it becomes the tray program
// (libexec/qoz-var-tray, beside share/ and lib/) at once: this entry links only the C++
// runtime, so the tray's start-up pays for no library of the command line. A command (list,
// set, restore) runs in the command module, opened only then.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_module.h"
#include "services/files.h"

int main(int argc, char** argv) {
  const std::string folder = qozvar::FolderOf(qozvar::ExecutablePath(argv[0]));
  const std::string tray = folder + qozvar::kTrayProgramPath;
  int tray_exec_error = 0;
  if (argc == 1) {
    // The tray takes this process's place and its id, under its own name.
    char* const own_name = argv[0];
    std::string tray_name = tray;
    argv[0] = tray_name.data();
    execv(tray.c_str(), argv);
    tray_exec_error = errno;
    argv[0] = own_name;
  }
  const std::string module_path = folder + qozvar::kCommandModulePath;
  void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto command_main = module == nullptr ? nullptr
                                        : reinterpret_cast<qozvar::CommandModuleMain>(
                                              dlsym(module, qozvar::kCommandModuleMainName));
  if (command_main == nullptr) {
    // Without the module there are no translations: the reason in English, on one line.
    if (tray_exec_error != 0) {
      std::fprintf(stderr, "qoz-var: cannot start %s: %s\n", tray.c_str(),
                   std::strerror(tray_exec_error));
    } else {
      std::fprintf(stderr, "qoz-var: cannot load %s: %s\n", module_path.c_str(), dlerror());
    }
    return 1;
  }
  return command_main(argc, argv, tray_exec_error);
}
