#include "process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qozvar::bench {

namespace {

std::string ProcFolder(pid_t pid) { return "/proc/" + std::to_string(pid); }

// The number after "Name:" in a status file; nullopt when the file or the line is missing.
std::optional<std::int64_t> StatusField(const std::string& status_file, const std::string& name) {
  std::ifstream in(status_file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    std::int64_t number = 0;
    if (value >> number) return number;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ResidentKib(pid_t pid) {
  return StatusField(ProcFolder(pid) + "/status", "VmRSS");
}

std::optional<double> CpuMilliseconds(pid_t pid) {
  std::ifstream in(ProcFolder(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name in parentheses may hold spaces; the fields after it are plain. utime and
  // stime are fields 14 and 15, the 12th and 13th after the state field.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  long long user_ticks = 0;
  long long system_ticks = 0;
  if (!(fields >> user_ticks >> system_ticks)) return std::nullopt;
  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(user_ticks + system_ticks) * 1000.0 / ticks_per_second;
}

std::optional<std::int64_t> ContextSwitches(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator threads(ProcFolder(pid) + "/task", error);
  if (error) return std::nullopt;
  std::int64_t total = 0;
  for (const auto& thread : threads) {
    const std::string status = thread.path().string() + "/status";
    total += StatusField(status, "voluntary_ctxt_switches").value_or(0);
    total += StatusField(status, "nonvoluntary_ctxt_switches").value_or(0);
  }
  return total;
}

}  // namespace qozvar::bench
