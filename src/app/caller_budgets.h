// How many calls each bus caller may have taken: a few at once and a burst, then a steady
// rate. Calls past it are refused at once, so that a peer that sends calls without reading the
// answers holds neither the program's loop (and the menu with it) nor memory for answers nobody
// reads.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace qozvar {

// The command line makes one call per process; a script on one connection a few per second.
inline constexpr int kMaxWaitingCallsPerCaller = 8;
inline constexpr double kCallBurstPerCaller = 16;
inline constexpr double kCallsPerSecondPerCaller = 8;

class CallerBudgets {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes a call of `caller` (a bus unique name) arriving at `now`; false when the caller has
  // kMaxWaitingCallsPerCaller unanswered or has spent its burst faster than it comes back.
  bool Take(const std::string& caller, Clock::time_point now);
  // One call of `caller` has been answered.
  void Answered(const std::string& caller);

 private:
  struct Budget {
    double calls = kCallBurstPerCaller;  // left in the burst
    Clock::time_point at;                // when `calls` was last brought up to date
    int waiting = 0;
  };
  // Callers with nothing waiting whose burst has come back are forgotten.
  void ForgetRestedCallers(Clock::time_point now);

  std::map<std::string, Budget> budgets_;
};

}  // namespace qozvar
