// A stand-in launchctl, first on PATH while it lives, that records what it was asked.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar::testing {

class StandInLaunchctl {
 public:
  StandInLaunchctl();
  ~StandInLaunchctl();
  StandInLaunchctl(const StandInLaunchctl&) = delete;
  StandInLaunchctl& operator=(const StandInLaunchctl&) = delete;

  // The arguments of the call whose first argument was `word`, once that call has ended
  // (waits for it, at most a few seconds); empty when there was none.
  std::vector<std::string> ArgumentsOf(const std::string& word) const;
  // Whether a call with that word has ended already, without waiting.
  bool HasRun(const std::string& word) const;
  // For unload: "present" or "absent", the state of its file path when it was about to end.
  std::string FileSeenByUnload() const;

 private:
  ScratchFolder bin_;
  ScratchFolder records_;
  std::string saved_path_;
};

}  // namespace qozvar::testing
