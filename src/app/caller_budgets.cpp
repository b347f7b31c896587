/*
 * A token bucket per caller, refilled from elapsed time whenever it is looked at, plus a count of
 * unanswered calls; each Take that returns true needs one Answered, or that slot stays occupied.
 */
#include "app/caller_budgets.h"

#include <algorithm>

namespace qozvar {
namespace {

double RefilledCalls(double calls, std::chrono::duration<double> rest) {
  return std::min(kCallBurstPerCaller, calls + rest.count() * kCallsPerSecondPerCaller);
}

}  // namespace

bool CallerBudgets::Take(const std::string& caller, Clock::time_point now) {
  ForgetRestedCallers(now);
  const auto [found, fresh] = budgets_.try_emplace(caller, Budget{.at = now});
  Budget& budget = found->second;
  budget.calls = RefilledCalls(budget.calls, now - budget.at);
  budget.at = now;
  // A refusal costs nothing: with 0.5 calls left, the caller is let in again after 0.5 / 8 =
  // 0.0625 s.
  if (budget.waiting >= kMaxWaitingCallsPerCaller || budget.calls < 1) return false;
  budget.calls -= 1;
  ++budget.waiting;
  return true;
}

void CallerBudgets::Answered(const std::string& caller) {
  const auto found = budgets_.find(caller);
  if (found != budgets_.end() && found->second.waiting > 0) --found->second.waiting;
}

void CallerBudgets::ForgetRestedCallers(Clock::time_point now) {
  // Forgetting loses nothing, as a new entry starts equally full.
  std::erase_if(budgets_, [now](const auto& entry) {
    const Budget& budget = entry.second;
    return budget.waiting == 0 &&
           RefilledCalls(budget.calls, now - budget.at) >= kCallBurstPerCaller;
  });
}

}  // namespace qozvar
