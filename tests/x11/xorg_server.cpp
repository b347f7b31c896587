/*
 * Runs a throwaway X server for tests by shelling out to a script, and sends commands to it. The
 * constructor makes a temporary folder, Start hands it to the script and reads the display name
 * from the folder's display file, and Run and Output put that name in DISPLAY for one command. A
 * non-empty display name marks the server as running, so Stop does nothing without it.
 */
#include "x11/xorg_server.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qozvar {

namespace {

std::string ScriptCommand(const char* action, const std::string& folder) {
  return std::string(QOZVAR_XORG_DUMMY_SCRIPT) + " " + action + " '" + folder + "'";
}

}  // namespace

XorgServer::XorgServer() {
  // mkdtemp replaces the six X characters in place; on failure folder_ stays empty and Start
  // returns false.
  std::string pattern = (std::filesystem::temp_directory_path() / "qozvar-x11-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

XorgServer::~XorgServer() {
  // Stopping comes first because the script is given the folder that is removed next.
  Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool XorgServer::Start() {
  if (folder_.empty()) return false;
  // The script stops the server should this process end before Stop().
  const std::string owner = "XORG_DUMMY_OWNER_PID=" + std::to_string(getpid()) + " ";
  if (std::system((owner + ScriptCommand("start", folder_) + " >/dev/null").c_str()) != 0) {
    return false;
  }
  std::ifstream display_file(folder_ + "/display");
  std::getline(display_file, display_name_);
  return !display_name_.empty();
}

void XorgServer::Stop() {
  if (display_name_.empty()) return;
  std::system(ScriptCommand("stop", folder_).c_str());
  display_name_.clear();
}

bool XorgServer::Run(const std::string& command) const {
  const std::string line = "DISPLAY=" + display_name_ + " " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

std::string XorgServer::Output(const std::string& command) const {
  const std::string line = "DISPLAY=" + display_name_ + " " + command + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
  std::string output;
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, read);
  }
  return output;
}

}  // namespace qozvar
