// An environment variable set for one test and put back after it, so that tests which change
// the environment leave none of it to the next.
#pragma once

#include <optional>
#include <string>

namespace qozvar::testing {

// Sets (or, given no value, unsets) an environment variable and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_value_;
};

}  // namespace qozvar::testing
