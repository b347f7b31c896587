#include "stand_in_launchctl.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qozvar::testing {

namespace {

// The PATH holds only the stand-in's folder, so the script names its other tools in full.
// An unload lingers a moment before looking at its file, so a deletion that does not wait
// for it is caught.
std::string Script(const std::string& records) {
  return "#!/bin/sh\n"
         "records='" +
         records +
         "'\n"
         "if [ \"$1\" = unload ]; then\n"
         "  /bin/sleep 0.2\n"
         "  if [ -e \"$2\" ]; then echo present; else echo absent; fi > \"$records/unload.file\"\n"
         "fi\n"
         "printf '%s\\0' \"$@\" > \"$records/$1.tmp\"\n"
         "/bin/mv \"$records/$1.tmp\" \"$records/$1.args\"\n";
}

}  // namespace

StandInLaunchctl::StandInLaunchctl() : bin_("bin"), records_("records") {
  WriteWholeFile(bin_.Path() + "launchctl", Script(records_.Path()), 0755);
  if (const char* path = std::getenv("PATH")) saved_path_ = path;
  setenv("PATH", bin_.Path().c_str(), 1);
}

StandInLaunchctl::~StandInLaunchctl() { setenv("PATH", saved_path_.c_str(), 1); }

bool StandInLaunchctl::HasRun(const std::string& word) const {
  return Exists(records_.Path() + word + ".args");
}

std::vector<std::string> StandInLaunchctl::ArgumentsOf(const std::string& word) const {
  // A bound for a stand-in that never runs, not a measure of speed.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HasRun(word) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> arguments;
  const std::string record = ReadWholeFile(records_.Path() + word + ".args");
  for (std::size_t start = 0; start < record.size();) {
    const std::size_t end = record.find('\0', start);
    arguments.push_back(record.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string StandInLaunchctl::FileSeenByUnload() const {
  std::string seen = ReadWholeFile(records_.Path() + "unload.file");
  if (!seen.empty() && seen.back() == '\n') seen.pop_back();
  return seen;
}

}  // namespace qozvar::testing
