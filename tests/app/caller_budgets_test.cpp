// The calls a bus caller may have taken: a few waiting at once, a burst, then a steady rate,
// each caller on its own.
#include "app/caller_budgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qozvar::testing {
namespace {

using std::chrono::milliseconds;

struct Step {
  const char* caller;
  int at_ms;
  int calls;           // made one after another at that time, each answered at once
  int expected_taken;  // how many of them are taken
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const Case kCases[] = {
    {"TheBurstIsSpentThenOneCallComesBackEveryEighthOfASecond",
     {{":1.5", 0, 20, 16}, {":1.5", 100, 1, 0}, {":1.5", 125, 2, 1}, {":1.5", 1125, 9, 8}}},
    {"EachCallerHasItsOwnBudget", {{":1.5", 0, 20, 16}, {":1.6", 0, 20, 16}}},
    {"ACallerThatRestedHasItsWholeBurstAgain", {{":1.5", 0, 16, 16}, {":1.5", 2000, 20, 16}}},
};

class CallerBudgetsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CallerBudgetsTest, TakesWhatTheBudgetAllows) {
  CallerBudgets budgets;
  const CallerBudgets::Clock::time_point start{};
  for (const Step& step : GetParam().steps) {
    int taken = 0;
    for (int i = 0; i < step.calls; ++i) {
      if (!budgets.Take(step.caller, start + milliseconds(step.at_ms))) continue;
      ++taken;
      budgets.Answered(step.caller);
    }
    EXPECT_EQ(taken, step.expected_taken) << step.caller << " at " << step.at_ms << " ms";
  }
}

TEST(CallerBudgets, AnAnsweredCallMakesRoomForTheNextWaitingOne) {
  CallerBudgets budgets;
  const CallerBudgets::Clock::time_point start{};
  for (int i = 0; i < kMaxWaitingCallsPerCaller; ++i) ASSERT_TRUE(budgets.Take(":1.5", start));
  EXPECT_FALSE(budgets.Take(":1.5", start));
  budgets.Answered(":1.5");
  EXPECT_TRUE(budgets.Take(":1.5", start));
  EXPECT_FALSE(budgets.Take(":1.5", start));
}

INSTANTIATE_TEST_SUITE_P(Steps, CallerBudgetsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace qozvar::testing
