/*
 * Reads program lines into a list of outputs and changes that list when a configuration is handed
 * over. A line is cut into words, its options are parsed into a fresh output, and that output
 * enters the list only after it passes the checks, so a rejected line changes nothing. An answer
 * line sets flags that stay in force until the next answer line. The list keeps one rule its
 * readers index by: an output's current mode is one of its modes.
 */
#include "output_program.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace qozvar::testing {

namespace {

// Empty pieces are dropped, so "a,,b" gives "a" and "b", and an empty text gives no parts. The
// parts are views into the given text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    if (end != 0) parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The whole text must be the number: for "60x" from_chars stops at the x, short of the text's end,
// and the result is false. Empty text and a value out of Number's range fail too.
template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// For "1920x1080@60000*" the star is cut off first, then x is 4 and at is 9, so the height is the
// 9 - 4 - 1 = 4 characters from position 5.
std::optional<ProgrammedMode> ParseMode(std::string_view text) {
  ProgrammedMode mode;
  if (text.ends_with('*')) {
    mode.preferred = true;
    text.remove_suffix(1);
  }
  const std::size_t x = text.find('x');
  const std::size_t at = text.find('@');
  // With the at sign before the x, at - x - 1 would wrap round to a huge unsigned length, so that
  // order is refused here.
  if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
  if (!ParseNumber(text.substr(0, x), mode.pixel_width) ||
      !ParseNumber(text.substr(x + 1, at - x - 1), mode.pixel_height) ||
      !ParseNumber(text.substr(at + 1), mode.refresh_millihertz)) {
    return std::nullopt;
  }
  return mode;
}

std::string Word(std::string_view text) {
  std::string word(text);
  std::replace(word.begin(), word.end(), '_', ' ');
  return word;
}

// Two digits make a byte, so "0aff" gives 10 and 255. Empty text gives an empty list, which is a
// success and not nullopt.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t byte = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(byte);
  }
  return bytes;
}

// An option of an "output" line; false when it is not understood.
bool ReadOption(std::string_view option, ProgrammedOutput& output) {
  const std::size_t equals = option.find('=');
  const std::string_view key = option.substr(0, equals);
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
  if (key == "disabled") {
    output.enabled = false;
  } else if (key == "modes") {
    output.modes.clear();
    for (const std::string_view text : Split(value, ',')) {
      const auto mode = ParseMode(text);
      if (!mode) return false;
      output.modes.push_back(*mode);
    }
  } else if (key == "current") {
    // The index is not checked against the modes here, since "current=" may come before "modes=";
    // Read checks it once all options are in.
    return ParseNumber(value, output.current_mode);
  } else if (key == "scale") {
    return ParseNumber(value, output.scale) && output.scale > 0;
  } else if (key == "transform") {
    return ParseNumber(value, output.transform) && output.transform >= 0 && output.transform <= 7;
  } else if (key == "at") {
    const auto parts = Split(value, ',');
    return parts.size() == 2 && ParseNumber(parts[0], output.x) && ParseNumber(parts[1], output.y);
  } else if (key == "make") {
    output.make = Word(value);
  } else if (key == "model") {
    output.model = Word(value);
  } else if (key == "serial") {
    output.serial_number = Word(value);
  } else if (key == "eisa") {
    output.eisa_id = Word(value);
  } else if (key == "edid") {
    const auto bytes = ParseHex(value);
    if (!bytes) return false;
    output.edid = *bytes;
  } else {
    return false;
  }
  return true;
}

}  // namespace

OutputProgram::Result OutputProgram::Read(std::string_view line) {
  const std::vector<std::string_view> words = Split(line, ' ');
  Result result;
  if (words.size() == 2 && words[0] == "answer" &&
      (words[1] == "applied" || words[1] == "failed" || words[1] == "cancelled" ||
       words[1] == "unchanged")) {
    // All three flags are set on each answer line, so at most one is true, and "applied" clears
    // them all.
    fail_ = words[1] == "failed";
    cancel_ = words[1] == "cancelled";
    lie_ = words[1] == "unchanged";
    result.kind = Result::kAnswer;
    return result;
  }
  if (words.size() < 2 || (words[0] != "output" && words[0] != "remove")) {
    result.error = "unknown line: " + std::string(line);
    return result;
  }
  const auto known = std::find_if(outputs_.begin(), outputs_.end(),
                                  [&](const ProgrammedOutput& o) { return o.name == words[1]; });
  if (words[0] == "remove") {
    if (known == outputs_.end()) {
      result.error = "no output " + std::string(words[1]);
      return result;
    }
    // The id is copied before erase, which invalidates known.
    result = {Result::kRemove, known->id, {}};
    outputs_.erase(known);
    return result;
  }
  ProgrammedOutput output;
  output.name = std::string(words[1]);
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (!ReadOption(words[i], output)) {
      result.error = "bad option: " + std::string(words[i]);
      return result;
    }
  }
  // Describe and the wlr server index modes by current_mode without a check of their own. With two
  // modes, 0 and 1 pass and 2 is refused.
  if (output.modes.empty() || output.current_mode >= output.modes.size()) {
    result.error = "an output needs modes and a current one among them";
    return result;
  }
  if (known != outputs_.end()) {
    // A replaced output keeps its id and its place in the list, but options the new line leaves
    // out fall back to their defaults, not to the old values.
    output.id = known->id;
    *known = output;
  } else {
    output.id = next_id_++;
    outputs_.push_back(output);
  }
  return {Result::kOutput, output.id, {}};
}

const ProgrammedOutput* OutputProgram::Find(std::uint32_t id) const {
  const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                  [id](const ProgrammedOutput& output) { return output.id == id; });
  return found != outputs_.end() ? &*found : nullptr;
}

bool OutputProgram::Apply(const std::vector<OutputChange>& changes) {
  // Every change is checked before the first is written, so a bad one never leaves the others half
  // applied. An empty list passes.
  const bool valid = std::all_of(changes.begin(), changes.end(), [this](const OutputChange& c) {
    const ProgrammedOutput* output = Find(c.output_id);
    return output != nullptr && (!c.mode || *c.mode < output->modes.size());
  });
  if (fail_ || !valid) {
    ++failed_count_;
    return false;
  }
  // This comes after the validity check, so a change naming an unknown output or mode fails even
  // under the "unchanged" policy.
  if (lie_) {
    ++unchanged_count_;
    return true;
  }
  for (const OutputChange& change : changes) {
    auto& output = *std::find_if(outputs_.begin(), outputs_.end(), [&](const ProgrammedOutput& o) {
      return o.id == change.output_id;
    });
    output.current_mode = change.mode.value_or(output.current_mode);
    output.scale = change.scale.value_or(output.scale);
    output.x = change.x.value_or(output.x);
    output.y = change.y.value_or(output.y);
    output.enabled = change.enabled.value_or(output.enabled);
  }
  ++applied_count_;
  return true;
}

// Asking does not use the policy up: each call counts and returns true until another answer line
// is read.
bool OutputProgram::CancelsConfiguration() {
  if (cancel_) ++cancelled_count_;
  return cancel_;
}

std::string OutputProgram::Describe() const {
  std::ostringstream text;
  for (const ProgrammedOutput& output : outputs_) {
    const ProgrammedMode& mode = output.modes[output.current_mode];
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", output.scale);
    text << output.name << (output.enabled ? " enabled " : " disabled ") << mode.pixel_width << 'x'
         << mode.pixel_height << '@' << mode.refresh_millihertz << " scale=" << scale
         << " at=" << output.x << ',' << output.y << '\n';
  }
  return text.str();
}

}  // namespace qozvar::testing
