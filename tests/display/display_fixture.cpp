// Fixture grammar, one statement per line; "#" starts a comment line, blank lines are skipped:
//   display <id>                 starts a display; the statements below describe it
//   name <text to end of line>   the screen's name (absent: no screen has this number)
//   builtin <0|1>
//   current <pw> <ph> <hz> [<scale>]   pixels, hertz and pixels per point (absent: 1)
//   mode <pw> <ph> <hz> [<scale>]      | mode missing
//   modes none                   the services give no mode array
#include "display_fixture.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qozvar::testing {
namespace {

// Goes through the file once, statement by statement. Read leaves the current field name and line
// number in members, so that a helper that finds a bad value can report its place without being
// handed it. The line number is never reset, so a reader serves for one Read.
class FixtureReader {
 public:
  explicit FixtureReader(std::string file) : file_(std::move(file)) {}

  std::vector<FakeDisplay> Read() {
    std::ifstream in(file_);
    if (!in) throw std::runtime_error(file_ + ": cannot be opened");
    std::vector<FakeDisplay> displays;
    std::string line;
    while (std::getline(in, line)) {
      ++line_number_;
      std::istringstream stream(line);
      // A line of spaces fails the extraction and is skipped like an empty one. Extraction also
      // drops leading blanks, so an indented "#" still starts a comment, and a successful one
      // leaves at least one character for field_[0].
      if (!(stream >> field_) || field_[0] == '#') continue;
      // Handled before the line is split into words, because a name may contain spaces: "name Left
      // Screen" must give "Left Screen" and not two arguments.
      if (field_ == "name") {
        std::getline(stream >> std::ws, Current(displays).name);
        continue;
      }
      std::vector<std::string> args;
      for (std::string word; stream >> word;) args.push_back(word);
      if (field_ == "display") {
        Expect(args, 1);
        displays.emplace_back().id = Number<DisplayId>(args[0]);
      } else if (field_ == "builtin") {
        Expect(args, 1);
        Current(displays).builtin = Number<int>(args[0]) != 0;
      } else if (field_ == "current") {
        Current(displays).current = Mode(args);
      } else if (field_ == "mode") {
        FakeDisplay& display = Current(displays);
        if (args.size() == 1 && args[0] == "missing") {
          // An empty optional keeps its place in the list, so the modes after it hold the same
          // positions as in the file.
          display.modes.emplace_back();
        } else {
          display.modes.emplace_back(Mode(args));
        }
      } else if (field_ == "modes") {
        if (args.size() != 1 || args[0] != "none") Fail("expects \"none\"");
        Current(displays).modes_unavailable = true;
      } else {
        Fail("is not a known field");
      }
    }
    if (displays.empty()) throw std::runtime_error(file_ + ": describes no display");
    return displays;
  }

 private:
  [[noreturn]] void Fail(const std::string& problem) const {
    throw std::runtime_error(file_ + ":" + std::to_string(line_number_) + ": field \"" + field_ +
                             "\" " + problem);
  }

  // The statement being read belongs to the last display started. The reference holds until the
  // next "display" line, which may move the vector's elements.
  FakeDisplay& Current(std::vector<FakeDisplay>& displays) const {
    if (displays.empty()) Fail("comes before any \"display\" line");
    return displays.back();
  }

  void Expect(const std::vector<std::string>& args, std::size_t count) const {
    if (args.size() != count) Fail("expects " + std::to_string(count) + " value(s)");
  }

  template <typename Value>
  Value Number(const std::string& word) const {
    Value value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be used up: "60Hz" stops at the "H" and is refused, as is a number too
    // large for Value.
    if (error != std::errc() || end != word.data() + word.size()) {
      Fail("has \"" + word + "\" where a number belongs");
    }
    return value;
  }

  // "3024 1964 120 2" becomes 3024 by 1964 pixels at 120 Hz with 2 pixels per point. Signs and
  // zeros are not checked here.
  FakeMode Mode(const std::vector<std::string>& args) const {
    if (args.size() != 3 && args.size() != 4) Fail("expects 3 or 4 values");
    return {Number<std::int64_t>(args[0]), Number<std::int64_t>(args[1]), Number<double>(args[2]),
            args.size() == 4 ? Number<double>(args[3]) : 1.0};
  }

  std::string file_;
  std::string field_;
  int line_number_ = 0;
};

}  // namespace

std::vector<FakeDisplay> LoadDisplayFixture(const std::string& scenario) {
  return FixtureReader(std::string(QOZVAR_FIXTURES_DIR) + "/displays/" + scenario + ".txt").Read();
}

FakeDisplay LoadSingleDisplay(const std::string& scenario) {
  std::vector<FakeDisplay> displays = LoadDisplayFixture(scenario);
  // Read has already refused a file with no display, so what this catches is two or more.
  if (displays.size() != 1) {
    throw std::runtime_error(scenario + ".txt: describes " + std::to_string(displays.size()) +
                             " displays, expected one");
  }
  return displays.front();
}

}  // namespace qozvar::testing
