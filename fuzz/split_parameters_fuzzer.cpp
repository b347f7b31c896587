// Splitting a parameter text into arguments: no input crashes it, the arguments are cut from
// the text, and arguments without a double quote survive being quoted and split again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "services/run_detached.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qozvar::fuzz::Fail;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = qozvar::SplitParameters(text);

  // Each argument is one stretch of the text, inside quotes or between separators.
  std::size_t total = 0;
  for (const std::string& argument : arguments) {
    total += argument.size();
    if (text.find(argument) == std::string_view::npos) Fail("an argument the text does not hold");
  }
  if (total > size || arguments.size() > size) Fail("more arguments than parameter text");

  bool quotable = true;
  std::string requoted;
  for (const std::string& argument : arguments) {
    if (argument.find('"') != std::string::npos) quotable = false;
    requoted += "\"" + argument + "\" ";
  }
  if (quotable && qozvar::SplitParameters(requoted) != arguments) {
    Fail("quoted arguments do not split back into themselves");
  }
  return 0;
}
