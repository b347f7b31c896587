// What the test compositor shows, independent of the protocol that serves it: outputs with
// their modes, and whether the next configurations are applied or fail.
//
// Program lines (from the command line, a file or the control input):
//   line    = "output" ws NAME (ws option)* | "remove" ws NAME
//           | "answer" ws ("applied" | "failed" | "cancelled" | "unchanged")
//   option  = "modes=" mode ("," mode)* | "current=" INDEX | "scale=" NUMBER | "at=" X "," Y
//           | "transform=" 0..7 (wl_output.transform)
//           | "make=" WORD | "model=" WORD | "serial=" WORD | "eisa=" WORD | "edid=" HEX
//           | "disabled"
//   mode    = WIDTH "x" HEIGHT "@" MILLIHERTZ ["*"]      ("*": preferred)
// A WORD takes "_" for a space. An "output" line naming a known output replaces it. The answer
// "unchanged" says a configuration is applied and changes nothing, as some compositors do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qozvar::testing {

struct ProgrammedMode {
  std::int32_t pixel_width = 0;
  std::int32_t pixel_height = 0;
  std::int32_t refresh_millihertz = 0;
  bool preferred = false;
};

struct ProgrammedOutput {
  std::uint32_t id = 0;  // stable while the output exists; never reused
  std::string name;
  std::string make;
  std::string model;
  std::string serial_number;
  std::string eisa_id;
  std::vector<std::uint8_t> edid;
  std::vector<ProgrammedMode> modes;
  std::size_t current_mode = 0;
  double scale = 1;
  std::int32_t transform = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool enabled = true;
};

// One output's part of a configuration; an empty field is left as it is.
struct OutputChange {
  std::uint32_t output_id = 0;
  std::optional<std::size_t> mode;
  std::optional<double> scale;
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
  std::optional<bool> enabled;
};

class OutputProgram {
 public:
  // What a line did: kOutput and kRemove name the output concerned.
  struct Result {
    enum Kind { kError, kOutput, kRemove, kAnswer } kind = kError;
    std::uint32_t output_id = 0;
    std::string error;
  };
  Result Read(std::string_view line);

  const std::vector<ProgrammedOutput>& Outputs() const { return outputs_; }
  const ProgrammedOutput* Find(std::uint32_t id) const;

  // Applies every change when the answer policy says applied and every change names a known
  // output and mode; false (and nothing changed) otherwise. True with nothing changed when the
  // policy says unchanged.
  bool Apply(const std::vector<OutputChange>& changes);
  int applied_count() const { return applied_count_; }
  int unchanged_count() const { return unchanged_count_; }
  int failed_count() const { return failed_count_; }
  // True, counted, when the answer policy says the next configuration is cancelled (as if the
  // outputs had changed meanwhile); the protocols that can answer so ask before Apply.
  bool CancelsConfiguration();
  int cancelled_count() const { return cancelled_count_; }

  // One line per output: NAME enabled|disabled WxH@MILLIHERTZ scale=S at=X,Y
  std::string Describe() const;

 private:
  std::vector<ProgrammedOutput> outputs_;
  std::uint32_t next_id_ = 1;
  bool fail_ = false;
  bool cancel_ = false;
  bool lie_ = false;
  int applied_count_ = 0;
  int failed_count_ = 0;
  int cancelled_count_ = 0;
  int unchanged_count_ = 0;
};

}  // namespace qozvar::testing
