/*
 * Saves a variable's old value before changing it and restores it on destruction, keeping unset
 * apart from set but empty.
 */
#include "support/scoped_variable.h"

#include <cstdlib>
#include <utility>

namespace qozvar::testing {

ScopedVariable::ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
  // Copied at once, because setenv may invalidate getenv's pointer.
  if (const char* old = std::getenv(name_.c_str())) old_value_ = old;
  if (value != nullptr) {
    setenv(name_.c_str(), value, 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_value_) {
    setenv(name_.c_str(), old_value_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace qozvar::testing
