// Starting an external program detached from this one, without any shell.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "services/text.h"

namespace qozvar {

// Arguments from a parameter text: blanks separate, "..." groups, no escapes.
std::vector<std::string> SplitParameters(std::string_view parameters);

// Starts `program` (found on PATH unless it contains "/") with the arguments of `parameters`,
// in `working_directory` when not empty. Double fork: returns once the grandchild exists,
// never waits for the program. False when it cannot be found or started.
bool RunDetached(const std::string& program, std::string_view parameters,
                 const std::string& working_directory);

// The same with an argument vector that is passed as it stands, so a path holding quotes or
// blanks stays one argument. With a non-zero wait_for_exit it also waits, at most that long,
// for the started program to end (it inherits the write end of a pipe that closes at its exit).
bool RunDetachedArgs(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& working_directory,
                     std::chrono::milliseconds wait_for_exit = std::chrono::milliseconds{0});

}  // namespace qozvar
